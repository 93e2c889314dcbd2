// The server's clock on its own: what its file may hold, and a file that does not read said once
// per process, however many requests ask the time.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const serverDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../server');
const { clock, dayOf, secondsLeft, isDay } = createRequire(path.join(serverDir, 'index.js'))('./clock.js');

test('the clock file holds an ISO-8601 time or epoch milliseconds; anything else is the real clock, said once', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-clock-'));
  const file = path.join(dir, 'clock');
  const warnings = [];
  const c = clock(file, (line) => warnings.push(line));
  const real = (ms) => Math.abs(ms - Date.now()) < 60_000;
  try {
    assert.ok(real(c.now()), 'a missing file');
    assert.ok(real(c.now()));
    assert.equal(warnings.length, 1, warnings.join('\n'));
    assert.match(warnings[0], /^warning: PLIMBO_CLOCK_FILE .*no such file/);
    const cases = [
      ['2026-12-26T23:59:59.250Z\n', Date.UTC(2026, 11, 26, 23, 59, 59, 250)],
      ['2026-12-27T01:00:00+02:00', Date.UTC(2026, 11, 26, 23)],
      ['1798329600000', Date.UTC(2026, 11, 27)],
      ['  1798329600000  \n', Date.UTC(2026, 11, 27)],
    ];
    for (const [text, ms] of cases) {
      fs.writeFileSync(file, text);
      assert.equal(c.now(), ms, JSON.stringify(text));
    }
    for (const text of ['', '\n', 'tomorrow', 'Dec 26 2026', '2026-13-40T00:00:00Z']) {
      fs.writeFileSync(file, text);
      assert.ok(real(c.now()), JSON.stringify(text));
    }
    assert.equal(warnings.length, 1, `one warning a process: ${warnings.join('\n')}`);
    assert.ok(real(clock(undefined, () => assert.fail('no file, no warning')).now()));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('the day and the seconds to the next 00:00 UTC', () => {
  const cases = [
    // [time, day, whole seconds left]
    ['2026-12-26T00:00:00.000Z', '2026-12-26', 86400],
    ['2026-12-26T00:00:00.001Z', '2026-12-26', 86400],
    ['2026-12-26T12:00:00.000Z', '2026-12-26', 43200],
    ['2026-12-26T23:59:58.999Z', '2026-12-26', 2],
    ['2026-12-26T23:59:59.999Z', '2026-12-26', 1],
    ['2028-02-29T23:00:00.000Z', '2028-02-29', 3600],
  ];
  for (const [time, day, left] of cases) {
    const ms = Date.parse(time);
    assert.equal(dayOf(ms), day, time);
    assert.equal(secondsLeft(ms), left, time);
  }
  for (const [text, ok] of [['2026-12-26', true], ['2028-02-29', true], ['2026-02-29', false], ['2026-12-26T00:00:00Z', false],
    ['26-12-2026', false], ['2026-1-5', false], [20261226, false], [null, false]]) {
    assert.equal(isDay(text), ok, String(text));
  }
});
