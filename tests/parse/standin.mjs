// A stand-in for plimbo-verify, for the tests of what the server does around a check rather than
// of the check itself: it answers --version as a verifier does, refuses --trace as an older one
// does, and takes any proof for a run of the score the proof claims. What it does meanwhile is set
// in its folder's plan.json, read at each run: sleep `sleepMs`, and with `gate` wait (at most 9 s,
// under the server's 10 s limit) until the file `open` is there too.
//
// Each run counts how many of the stand-in run at once: it writes running/PID as it starts, counts
// the entries there whose process is alive (a process killed outright leaves its file), writes that
// count to seen/PID and one line to `log`, and removes its file as it ends. The largest count seen
// is the most that ran at once, up to the moment between a spawn and the file, some 50 ms of
// Node's start that the sleep dwarfs.
//
// The verifier gets no environment, so the folder's path is written into the script. The folder is
// open to everyone: started by root, the server runs as a user of its own.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const SIMULATION = 'stand-in-verifier';

const SCRIPT = (dir) => `#!${process.execPath}
'use strict';
const fs = require('fs');
const path = require('path');
const dir = ${JSON.stringify(dir)};
const args = process.argv.slice(2);
if (args.includes('--trace')) {
  process.stderr.write('unknown option --trace\\n');
  process.exit(2);
}
if (args.includes('--version')) {
  console.log(JSON.stringify({ simulation: ${JSON.stringify(SIMULATION)}, assets: 'stand-in' }));
  process.exit(0);
}
function alive(pid) {
  try {
    const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
    return !/^Z/.test(stat.slice(stat.lastIndexOf(')') + 2));
  } catch {
    return false;
  }
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', async () => {
  const plan = JSON.parse(fs.readFileSync(path.join(dir, 'plan.json'), 'utf8'));
  const me = path.join(dir, 'running', String(process.pid));
  fs.writeFileSync(me, '');
  const present = fs.readdirSync(path.join(dir, 'running')).filter(alive).length;
  fs.writeFileSync(path.join(dir, 'seen', String(process.pid)), String(present));
  let claim = {};
  try { claim = JSON.parse(input); } catch {}
  fs.appendFileSync(path.join(dir, 'log'), JSON.stringify({ pid: process.pid, seedId: claim.seedId, present }) + '\\n');
  const until = Date.now() + (plan.sleepMs || 0);
  const latest = Date.now() + 9000;
  while (Date.now() < latest && (Date.now() < until || (plan.gate && !fs.existsSync(path.join(dir, 'open'))))) await sleep(10);
  fs.unlinkSync(me);
  console.log(JSON.stringify({ ok: true, score: claim.score, maxHeight: claim.maxHeight, gameOverStep: claim.gameOverStep }));
});
`;

// Makes the stand-in in a new folder; `wrapped` adds a shell script that runs it as a child of its
// own (not exec'd), as a wrapper around a verifier would.
export function standIn({ plan = { sleepMs: 0 } } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-standin-'));
  fs.chmodSync(dir, 0o755);
  for (const sub of ['running', 'seen']) {
    fs.mkdirSync(path.join(dir, sub));
    fs.chmodSync(path.join(dir, sub), 0o777);
  }
  fs.writeFileSync(path.join(dir, 'log'), '');
  fs.chmodSync(path.join(dir, 'log'), 0o666);
  const program = path.join(dir, 'verify');
  fs.writeFileSync(program, SCRIPT(dir), { mode: 0o755 });
  const wrapper = path.join(dir, 'verify-wrapper');
  fs.writeFileSync(wrapper, `#!/bin/sh\n${JSON.stringify(program)} "$@"\nexit $?\n`, { mode: 0o755 });
  const self = {
    dir,
    program,
    wrapper,
    // Replaced whole, then renamed into place: a run never reads half a plan.
    setPlan(next) {
      const file = path.join(dir, 'plan.json');
      fs.writeFileSync(`${file}.next`, JSON.stringify(next), { mode: 0o644 });
      fs.renameSync(`${file}.next`, file);
      fs.rmSync(path.join(dir, 'open'), { force: true });
    },
    open() {
      fs.writeFileSync(path.join(dir, 'open'), '', { mode: 0o644 });
    },
    // Every run so far, in the order they started.
    runs() {
      return fs.readFileSync(path.join(dir, 'log'), 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line));
    },
    // The most that ran at once, by every run's own count; 0 before any ran.
    mostAtOnce() {
      return Math.max(0, ...fs.readdirSync(path.join(dir, 'seen')).map((f) => Number(fs.readFileSync(path.join(dir, 'seen', f), 'utf8'))));
    },
    // Forgets the runs so far.
    reset() {
      for (const f of fs.readdirSync(path.join(dir, 'seen'))) fs.rmSync(path.join(dir, 'seen', f));
      fs.writeFileSync(path.join(dir, 'log'), '');
    },
    // Stand-ins alive now, by the files they have not removed.
    aliveNow() {
      return fs.readdirSync(path.join(dir, 'running')).filter((pid) => {
        try {
          const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
          return !/^Z/.test(stat.slice(stat.lastIndexOf(')') + 2));
        } catch {
          return false;
        }
      }).length;
    },
    remove() {
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
  self.setPlan(plan);
  return self;
}

// Waits until `check()` is true, every 20 ms, for at most `ms`.
export async function until(what, check, ms = 10_000) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms`);
    await new Promise((r) => setTimeout(r, 20));
  }
}
