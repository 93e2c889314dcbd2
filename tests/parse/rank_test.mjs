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

// Among equal scores the record that reached the score first ranks higher, on the board (falling
// scores) and on the way up (the next score up): never the order the records were made in, nor
// whatever the database returns first.
test('equal scores rank by which reached the score first, both ways', async () => {
  const band = base + 500;
  const names = ['made-first', 'made-second', 'made-third'];
  const ids = [];
  for (const name of names) ids.push(await createRecord(await signUp(), name, 0));
  // Reached in the order third, first, second: the first one made is not the first to get there.
  await raise(ids[2], band + 7);
  await raise(ids[0], band + 7);
  await raise(ids[1], band + 7);
  // One above them, reached last: a higher score still comes first.
  await createRecord(await signUp(), 'higher', band + 8);
  // The same score saved again is no new score: the place stays.
  const again = await call('PUT', `/classes/HighScore/${ids[2]}`, { body: { Score: band + 7 }, master: true });
  assert.equal(again.status, 200, again.text);

  const listed = async (order) => {
    const where = encodeURIComponent(JSON.stringify({ Score: { $gt: band, $lt: band + 100 } }));
    const r = await call('GET', `/classes/HighScore?where=${where}&order=${order}&limit=30`);
    assert.equal(r.status, 200, r.text);
    return r.json.results.map((o) => o.Name);
  };
  assert.deepEqual(await listed('-Score'), ['higher', 'made-third', 'made-first', 'made-second']);
  assert.deepEqual(await listed('Score'), ['made-third', 'made-first', 'made-second', 'higher']);

  // When a score was reached is the server's to say.
  const user = await signUp();
  const mine = await createRecord(user, 'early', 0);
  const forged = await call('PUT', `/classes/HighScore/${mine}`, {
    body: { scoredAt: { __type: 'Date', iso: '2000-01-01T00:00:00.000Z' } }, session: user.session });
  assert.equal(forged.json && forged.json.code, 142, forged.text);
  const made = await call('POST', '/classes/HighScore', {
    body: { Name: 'early', Score: 0, scoredAt: { __type: 'Date', iso: '2000-01-01T00:00:00.000Z' } }, session: (await signUp()).session });
  assert.equal(made.json && made.json.code, 142, made.text);
});
