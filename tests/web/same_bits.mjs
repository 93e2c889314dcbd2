// The desktop and the browser's runtime must compute a run to the same bits: the same program,
// built for both (tests/tools/portable_bits.cpp), prints its results over a fixed table of
// inputs, and the two outputs must be the same text, line for line.
//
//   node same_bits.mjs NATIVE_PROGRAM WASM_PROGRAM_JS
//
// Each "# name" line opens a section (trigonometry, rotations, draws); a section added to the
// program, such as whole runs replayed from their taps, is compared with no change here.
import { execFileSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [nativeProgram, wasmProgram] = process.argv.slice(2);
if (!nativeProgram || !wasmProgram) {
  console.error('usage: node same_bits.mjs NATIVE_PROGRAM WASM_PROGRAM_JS');
  process.exit(2);
}

// Into a file, not a pipe: Node.js writes to a pipe asynchronously, and the browser build's
// program exits without waiting for them, so on a busy machine its output came cut short.
const scratch = mkdtempSync(join(tmpdir(), 'plimbo-bits-'));
const run = (file, args) => {
  const out = join(scratch, 'out.txt');
  const fd = openSync(out, 'w');
  try {
    execFileSync(file, args, { stdio: ['ignore', fd, 'inherit'] });
  } finally {
    closeSync(fd);
  }
  return readFileSync(out, 'utf8');
};
const started = Date.now();
let native, page;
try {
  native = run(nativeProgram, []).split('\n');
  page = run(process.execPath, [wasmProgram]).split('\n');
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

let section = '(before any section)';
const counts = new Map();
const differences = [];
for (let i = 0; i < Math.max(native.length, page.length); i++) {
  const a = native[i], b = page[i];
  if (a?.startsWith('# ')) section = a.slice(2);
  if (a === b) {
    counts.set(section, (counts.get(section) ?? 0) + 1);
    continue;
  }
  differences.push(`line ${i + 1} (${section}): desktop "${a ?? '(none)'}", browser "${b ?? '(none)'}"`);
}
if (differences.length) {
  console.error(`${differences.length} lines differ between the desktop and the browser:`);
  for (const d of differences.slice(0, 20)) console.error(`  ${d}`);
  process.exit(1);
}
const summary = [...counts].map(([name, n]) => `${name} ${n}`).join(', ');
console.log(`same bits on the desktop and in the browser's runtime: ${summary} lines, ${((Date.now() - started) / 1000).toFixed(1)} s`);
