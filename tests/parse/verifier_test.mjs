// The server's verifier pool on its own (server/verifier.js), on a stand-in verifier that sleeps and
// counts how many of it run at once: never more than the pool's size, however many proofs wait,
// and a check past its time limit keeps its place until its process, and what it started, is gone.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { createRequire } from 'node:module';
import { standIn, until } from './standin.mjs';

const serverDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../server');
const { verifier, Unavailable } = createRequire(path.join(serverDir, 'index.js'))('./verifier.js');

const stand = standIn();
after(() => stand.remove());

const proof = (i) => JSON.stringify({ seedId: `s${i}`, score: 10 + i, maxHeight: 3, gameOverStep: 100 + i });

test('a pool of 2 runs 2 checks at once, never 3, with 9 proofs sent at once', async () => {
  stand.reset();
  stand.setPlan({ sleepMs: 400 });
  const pool = verifier({ program: stand.program, processes: 2, memoryMb: 0 });
  assert.equal(pool.traces, false, 'the stand-in refuses --trace');
  const verdicts = await Promise.all(Array.from({ length: 9 }, (_, i) => pool.verify(proof(i))));
  verdicts.forEach((v, i) => assert.deepEqual(v, { ok: true, score: 10 + i, maxHeight: 3, gameOverStep: 100 + i }));
  assert.equal(stand.runs().length, 9);
  assert.equal(stand.mostAtOnce(), 2);
});

test('a pool of 1 gives a check that outlived its 0.5 s no successor while its process lives', async () => {
  stand.reset();
  // Far past the limit: only a kill ends it. Through a wrapper, as a verifier behind a script is
  // run: the kill must reach the verifier under the script too.
  stand.setPlan({ sleepMs: 8000 });
  const pool = verifier({ program: stand.wrapper, processes: 1, seconds: 0.5, memoryMb: 0 });
  const started = Date.now();
  const answers = await Promise.allSettled([0, 1, 2].map((i) => pool.verify(proof(i))));
  for (const a of answers) {
    assert.equal(a.status, 'rejected');
    assert.ok(a.reason instanceof Unavailable, String(a.reason));
    assert.match(a.reason.message, /longer than 0.5 s/);
  }
  // Each answered at its limit, not at the end of its sleep.
  assert.ok(Date.now() - started < 4500, `${Date.now() - started} ms for three checks of 0.5 s`);
  assert.equal(stand.runs().length, 3);
  assert.equal(stand.mostAtOnce(), 1);
  await until('every stand-in ended', () => stand.aliveNow() === 0, 2000);
});
