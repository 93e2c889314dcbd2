// The own rank as the game asks for it (a count of the records above a score) must be the count
// Parse Server itself makes, whatever the board: ties, a score raised past others, a new record,
// many equal scores. The master key's count is always Parse Server's own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { call, createRecord, raise, signUp } from './rest.mjs';

// Scores of a band no other test uses, so that the tests that share the server change nothing here.
const base = 2_000_000_000 + Math.floor(Math.random() * 1000) * 1000;

async function above(score, master) {
  const where = encodeURIComponent(JSON.stringify({ Score: { $gt: score } }));
  const r = await call('GET', `/classes/HighScore?where=${where}&count=1&limit=0`, { master });
  assert.equal(r.status, 200, r.text);
  assert.deepEqual(r.json.results, []);
  assert.equal(r.headers.get('x-plimbo-count'), master ? null : 'per-score', 'which way the count came');
  return r.json.count;
}

// Tests that share the server may add a record above the band between the two counts: a count
// that is wrong differs every time, one that raced does not on the next try.
async function sameCounts(what, thresholds) {
  for (const x of thresholds) {
    let fast, plain;
    for (let attempt = 0; attempt < 3 && (attempt === 0 || fast !== plain); ++attempt) {
      fast = await above(x, false);
      plain = await above(x, true);
    }
    assert.equal(fast, plain, `${what}: above ${x - base}`);
  }
}

test('the own rank is the count Parse Server makes, over a table of boards', async () => {
  const thresholds = [-1, 0, 5, 9.5, 10, 11, 19, 20, 21, 50, 99, 100, 1000].map((d) => base + d);
  const players = [];
  for (const score of [10, 20, 20, 20, 5]) {
    const user = await signUp();
    players.push({ user, id: await createRecord(user, 'ranked', base + score) });
  }
  await sameCounts('ties', thresholds);

  // A score raised past the others, and another raised onto a tie.
  await raise(players[4].id, base + 50);
  await raise(players[0].id, base + 20);
  await sameCounts('raised', thresholds);

  // A lower save, which is kept out, changes no count either.
  await call('PUT', `/classes/HighScore/${players[4].id}`, { body: { Score: base + 1 }, master: true });
  await sameCounts('a lower save', thresholds);

  // Many equal scores, made at once.
  await Promise.all(
    Array.from({ length: 30 }, async () => createRecord(await signUp(), 'equal', base + 100)),
  );
  await sameCounts('many equal', thresholds);
  // Counted within the band: records of other tests may sit above it (at 2147483647, say).
  const beyond = await above(base + 1000, false);
  assert.equal((await above(base + 99, false)) - beyond, 30);
  assert.equal((await above(base + 20, false)) - beyond, 31);
});

test('a count the game does not make still goes to Parse Server', async () => {
  const where = encodeURIComponent(JSON.stringify({ Score: { $gte: base } }));
  const r = await call('GET', `/classes/HighScore?where=${where}&count=1&limit=0`);
  assert.equal(r.status, 200, r.text);
  assert.equal(typeof r.json.count, 'number');
});
