// The ranking server around its checks, on a stand-in verifier that takes every proof, sleeps or
// waits for the test, and counts how many of it run at once (standin.mjs): the pool's size, a check
// that ends after midnight, and a write of another's record refused before any check. A server of
// this test's own (the fixture script, in a folder of its own), since the verifier and the pool's
// size are set as the server starts, and its clock file is this test's alone.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SIMULATION, standIn, until } from './standin.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const fixture = path.join(here, 'server_fixture.sh');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-standin-server-'));
// The clock file in it is read by the server's own user, when root starts it as one.
fs.chmodSync(dir, 0o755);
// The pool's size this server is started with.
const POOL = 2;
const stand = standIn();
let call;
let signUp;
let endpoint;

before(async () => {
  await promisify(execFile)('bash', [fixture, 'start', dir], {
    timeout: 120_000,
    env: { ...process.env, PLIMBO_VERIFIER: stand.program, PLIMBO_VERIFY_PROCESSES: String(POOL), PLIMBO_VERIFY_MEMORY_MB: '0' },
  });
  // rest.mjs reads the endpoint as it loads: this server's.
  process.env.PLIMBO_TEST_PARSE_ENDPOINT = path.join(dir, 'endpoint.json');
  ({ call, signUp, endpoint } = await import('./rest.mjs'));
});
after(async () => {
  await promisify(execFile)('bash', [fixture, 'stop', dir], { timeout: 60_000 }).catch(() => {});
  fs.rmSync(dir, { recursive: true, force: true });
  stand.remove();
});

function setClock(text) {
  const next = `${endpoint.clockFile}.next`;
  fs.writeFileSync(next, String(text), { mode: 0o644 });
  fs.chmodSync(next, 0o644);
  fs.renameSync(next, endpoint.clockFile);
}

async function issueSeed(user) {
  const r = await call('POST', '/functions/issueSeeds', { body: { count: 1 }, session: user.session });
  assert.equal(r.status, 200, r.text);
  return r.json.result[0];
}

// A proof the stand-in takes for a run of `score`: on an issued seed, or on a day's course.
function proof(seed, score, outcome = 0) {
  return JSON.stringify({ simulation: SIMULATION, seedId: seed.id, seed: seed.seed, drawn: 0, actions: '', score,
    maxHeight: 3, gameOverStep: 100 + outcome });
}

async function count(className, where) {
  const r = await call('GET', `/classes/${className}?where=${encodeURIComponent(JSON.stringify(where))}&count=1&limit=0`, { master: true });
  assert.equal(r.status, 200, r.text);
  return r.json.count;
}

test(`the server runs at most ${POOL} checks at once with 8 saves sent at once`, async () => {
  stand.reset();
  stand.setPlan({ sleepMs: 600 });
  const players = await Promise.all(Array.from({ length: 8 }, async () => {
    const user = await signUp();
    return { user, seed: await issueSeed(user) };
  }));
  const saves = await Promise.all(players.map(({ user, seed }, i) => call('POST', '/classes/HighScore',
    { body: { Name: `pool${i}`, Score: 5, proof: proof(seed, 5, i) }, session: user.session })));
  for (const r of saves) assert.equal(r.status, 201, r.text);
  const runs = stand.runs();
  assert.deepEqual(runs.map((r) => r.seedId).sort(), players.map((p) => p.seed.id).sort(), 'one check a save');
  assert.equal(stand.mostAtOnce(), POOL, `the most at once, by the stand-in's own count: ${JSON.stringify(runs)}`);
});

// Days far from today, of this run's own.
const firstDay = Date.UTC(2100, 0, 1) + Math.floor(Math.random() * 30000) * 86_400_000;
let daysTaken = 0;
const newDay = () => new Date(firstDay + 2 * 86_400_000 * daysTaken++).toISOString().slice(0, 10);
const dayAfter = (day) => new Date(Date.parse(`${day}T00:00:00Z`) + 86_400_000).toISOString().slice(0, 10);

async function course(user) {
  const r = await call('POST', '/functions/dailyCourse', { body: {}, session: user.session });
  assert.equal(r.status, 200, r.text);
  return r.json.result;
}

// A day's board at 23:59:59.900: a raise of one player's record of the day, and a new record of
// another's with a score, both sent while the check is held; the check ends once the clock file
// says `then`. Their answers, and the players' records.
async function checkEndingAt(then) {
  const day = newDay();
  setClock(`${day}T23:59:59.900Z`);
  const [raiser, newcomer] = [await signUp(), await signUp()];
  const { seed, seedId } = await course(raiser);
  const daily = { id: seedId, seed };
  const made = await call('POST', '/classes/DailyScore', { body: { day, Name: 'raiser', Score: 0 }, session: raiser.session });
  assert.equal(made.status, 201, made.text);

  stand.reset();
  stand.setPlan({ gate: true });
  const raise = call('PUT', `/classes/DailyScore/${made.json.objectId}`, { body: { Score: 7, proof: proof(daily, 7, 1) }, session: raiser.session });
  const create = call('POST', '/classes/DailyScore', { body: { day, Name: 'newcomer', Score: 9, proof: proof(daily, 9, 2) }, session: newcomer.session });
  // Both past every rule that comes before the check, and now in the stand-in's hands.
  await until('both checks started', () => stand.runs().length === 2);
  setClock(then(day));
  stand.open();
  const answers = await Promise.all([raise, create]);
  const records = await call('GET', `/classes/DailyScore?where=${encodeURIComponent(JSON.stringify({ day }))}&order=-Score`, { master: true });
  assert.equal(records.status, 200, records.text);
  return { day, answers, records: records.json.results, runs: await count('Run', { day }) };
}

test('a check that ends before midnight enters the day\'s board', async () => {
  const { answers: [raised, created], records, runs } = await checkEndingAt((day) => `${day}T23:59:59.999Z`);
  assert.equal(raised.status, 200, raised.text);
  assert.equal(created.status, 201, created.text);
  assert.deepEqual(records.map((r) => [r.Name, r.Score]), [['newcomer', 9], ['raiser', 7]]);
  assert.equal(runs, 2);
});

test('a check that ends after midnight is refused by the day\'s board, and keeps no run of that day', async () => {
  for (const then of [(day) => `${dayAfter(day)}T00:00:00.000Z`, (day) => `${dayAfter(day)}T00:00:05Z`]) {
    const { day, answers: [raised, created], records, runs } = await checkEndingAt(then);
    for (const [r, what] of [[raised, 'the raise'], [created, 'the new record']]) {
      assert.equal(r.json && r.json.code, 142, `${what} at ${then(day)}: ${r.text}`);
      assert.match(r.json.error, /that day's board is closed/, what);
    }
    assert.deepEqual(records.map((r) => [r.Name, r.Score]), [['raiser', 0]], `${day}: nothing of the late checks`);
    assert.equal(runs, 0, 'no run of the closed day kept');
  }
  setClock('');
});

// Parse Server checks a write against the record's ACL before the cloud code's beforeSave runs (a
// write of the record made with the user's rights, only to see that it may): the ACL, which only
// the owner may write through, is the guard, and a write by anyone else never reaches a check.
test('another player\'s write of a record is refused by its ACL before any rule or check runs', async () => {
  stand.reset();
  stand.setPlan({ sleepMs: 0 });
  const [owner, stranger] = [await signUp(), await signUp()];
  const made = await call('POST', '/classes/HighScore', { body: { Name: 'owner', Score: 0 }, session: owner.session });
  assert.equal(made.status, 201, made.text);
  const route = `/classes/HighScore/${made.json.objectId}`;
  const theirSeed = await issueSeed(stranger);
  const day = newDay();
  setClock(`${day}T12:00:00Z`);
  const madeDaily = await call('POST', '/classes/DailyScore', { body: { day, Name: 'owner', Score: 0 }, session: owner.session });
  assert.equal(madeDaily.status, 201, madeDaily.text);
  const { seed, seedId } = await course(stranger);
  const dailyRoute = `/classes/DailyScore/${madeDaily.json.objectId}`;

  const cases = [
    ['a raise with a run of the stranger\'s own', route, { Score: 5, proof: proof(theirSeed, 5) }, stranger.session],
    ['a raise with no session', route, { Score: 5, proof: proof(theirSeed, 5) }, undefined],
    // What the cloud code would refuse first, were it reached: it is not.
    ['a lower score', route, { Score: -1 }, stranger.session],
    ['a name the rules refuse', route, { Name: '' }, stranger.session],
    ['a rename', route, { Name: 'mine now' }, stranger.session],
    ['another owner', route, { owner: stranger.id }, stranger.session],
    ['a raise of a day\'s record', dailyRoute, { Score: 5, proof: proof({ id: seedId, seed }, 5) }, stranger.session],
    ['a rename of a day\'s record', dailyRoute, { Name: 'mine now' }, stranger.session],
  ];
  for (const [what, at, body, session] of cases) {
    const r = await call('PUT', at, { body, session });
    if (session) assert.deepEqual(r.json, { code: 101, error: 'Object not found.' }, `${what}: ${r.text}`);
    else assert.ok(r.status >= 400 && r.status < 500, `${what}: ${r.text}`);
  }
  assert.equal(stand.runs().length, 0, 'no proof was checked');
  assert.equal(await count('Run', { owner: stranger.id }), 0, 'no run kept');
  assert.equal(await count('RunSeed', { owner: stranger.id, used: false }), 1, 'the stranger\'s seed is unspent');
  for (const at of [route, dailyRoute]) {
    const record = await call('GET', at, { master: true });
    assert.equal(record.json.Name, 'owner', at);
    assert.equal(record.json.Score, 0, at);
    assert.equal(record.json.owner, owner.id, at);
  }

  // The owner's own raise goes through, checked.
  const ownSeed = await issueSeed(owner);
  const raised = await call('PUT', route, { body: { Score: 5, proof: proof(ownSeed, 5) }, session: owner.session });
  assert.equal(raised.status, 200, raised.text);
  assert.equal(stand.runs().length, 1);
  setClock('');
});
