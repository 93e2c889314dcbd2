// The daily course: one seed for everyone each UTC day, a board of its own per day, and its runs
// kept once each, as ghosts for others to race. The fixture's server reads its clock from a file
// (endpoint.clockFile) that these tests write; each test takes days of its own, far from today,
// and leaves the file empty (the real clock) for the tests that share the server.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { call, endpoint, signUp } from './rest.mjs';

const game = process.env.PLIMBO_GAME;
if (!game) throw new Error('PLIMBO_GAME is not set: run this test through ctest');
if (!endpoint.clockFile) throw new Error('the fixture gives the server no clock file');

// Written whole and then renamed into place: the server never reads half a time.
function setClock(text) {
  const next = `${endpoint.clockFile}.next`;
  fs.writeFileSync(next, String(text), { mode: 0o644 });
  fs.chmodSync(next, 0o644);
  fs.renameSync(next, endpoint.clockFile);
}
after(() => setClock(''));

// Days of this run's own: a random one in the 22nd century, and the days after it.
const firstDay = Date.UTC(2100, 0, 1) + Math.floor(Math.random() * 30000) * 86_400_000;
let daysTaken = 0;
function newDay() {
  return new Date(firstDay + 2 * 86_400_000 * daysTaken++).toISOString().slice(0, 10);
}
function dayAfter(day, n = 1) {
  return new Date(Date.parse(`${day}T00:00:00Z`) + n * 86_400_000).toISOString().slice(0, 10);
}

async function course(user) {
  const r = await call('POST', '/functions/dailyCourse', { body: {}, session: user.session });
  assert.equal(r.status, 200, r.text);
  return r.json.result;
}

// One run of the game's bot on `seed`, its proof parsed; `reaction` varies the bot, so that
// players on the same course make runs of their own.
async function play(seed, reaction) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-daily-'));
  try {
    const file = path.join(dir, 'proof.json');
    await promisify(execFile)(game, ['--headless', '--autoplay', '--until-game-over', '--seed', seed,
      '--bot-reaction', String(reaction), '--bot-noise', '0.02', '--frames', '20000', '--data-dir', path.join(dir, 'data'),
      '--lang', 'en', '--proof', file], { timeout: 60_000 });
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const REACTIONS = [0.12, 0.1, 0.14, 0.08, 0.16, 0.11, 0.13];

// Runs on the day's course that score at least one point each, `count` of them with different
// outcomes, labelled as the game labels them. Some courses end every bot in a fall before the
// first point: then the clock moves on to a new day (its noon) and `day` says which it is.
async function dailyRuns(user, count, at = (day) => `${day}T12:00:00Z`) {
  for (let attempt = 0; attempt < 4; ++attempt) {
    const day = newDay();
    setClock(at(day));
    const { seed, seedId } = await course(user);
    const runs = [];
    for (const reaction of REACTIONS) {
      const run = await play(seed, reaction);
      assert.equal(run.seed, seed);
      assert.equal(run.drawn, 0);
      if (Math.trunc(run.score) < 1 || runs.some((r) => r.gameOverStep === run.gameOverStep && r.score === run.score)) continue;
      runs.push({ ...run, seedId });
      if (runs.length === count) return { day, seed, runs };
    }
  }
  throw new Error(`four days' courses gave no ${count} runs of a point`);
}

function createDaily(user, body) {
  return call('POST', '/classes/DailyScore', { body, session: user.session });
}
function saveDaily(user, id, body) {
  return call('PUT', `/classes/DailyScore/${id}`, { body, session: user.session });
}
async function storedDaily(id) {
  const r = await call('GET', `/classes/DailyScore/${id}`, { master: true });
  assert.equal(r.status, 200, r.text);
  return r.json;
}
function refused(r, code, error, what) {
  assert.equal(r.json && r.json.code, code, `${what}: ${r.text}`);
  if (error) assert.match(r.json.error, error, what);
}

test('everyone gets the day\'s one seed, another after midnight, and the seconds left until then', async () => {
  const day = newDay();
  const next = dayAfter(day);
  setClock(`${day}T12:00:00Z`);
  const [one, two] = [await signUp(), await signUp()];
  // The day's first requests, racing: one seed between them.
  const answers = await Promise.all([one, two, one, two, one, two].map(course));
  for (const a of answers) {
    assert.deepEqual(Object.keys(a).sort(), ['day', 'secondsLeft', 'seed', 'seedId']);
    assert.equal(a.day, day);
    assert.equal(a.seedId, `daily:${day}`);
    assert.equal(a.seed, answers[0].seed);
    assert.equal(a.secondsLeft, 12 * 3600);
  }
  assert.match(answers[0].seed, /^(0|[1-9][0-9]*)$/);
  assert.ok(BigInt(answers[0].seed) < 2n ** 64n, answers[0].seed);
  const seeds = await call('GET', `/classes/DailySeed?where=${encodeURIComponent(JSON.stringify({ day }))}&count=1&limit=0`, { master: true });
  assert.equal(seeds.json.count, 1, 'racing first requests kept one seed');

  const cases = [
    // [the clock file, the day, the seconds left, whose seed: the first day's or the next's]
    [`${day}T23:59:59.250Z`, day, 1, 'first'],
    [`${day}T00:00:00Z`, day, 86400, 'first'],
    [`${day}T23:59:00+00:00`, day, 60, 'first'],
    [String(Date.parse(`${next}T00:00:01Z`)), next, 86399, 'next'],
    [`${next}T01:30:00.000Z`, next, 81000, 'next'],
    // A time of another zone is the UTC day it falls on.
    [`${next}T23:00:00-02:00`, dayAfter(next), 82800, 'other'],
  ];
  let nextSeed = null;
  for (const [clock, expectedDay, left, whose] of cases) {
    setClock(clock);
    const a = await course(two);
    assert.equal(a.day, expectedDay, clock);
    assert.equal(a.seedId, `daily:${expectedDay}`, clock);
    assert.equal(a.secondsLeft, left, clock);
    if (whose === 'first') assert.equal(a.seed, answers[0].seed, clock);
    if (whose === 'next') {
      assert.notEqual(a.seed, answers[0].seed, `${clock}: a new day has a new seed`);
      nextSeed ??= a.seed;
      assert.equal(a.seed, nextSeed, clock);
    }
  }

  // A file that holds no time is the real clock.
  setClock('about noon');
  const before = new Date().toISOString().slice(0, 10);
  const real = await course(one);
  assert.ok([before, new Date().toISOString().slice(0, 10)].includes(real.day), JSON.stringify(real));
  setClock('');

  const anonymous = await call('POST', '/functions/dailyCourse', { body: {} });
  assert.ok(anonymous.status >= 400, anonymous.text);
  assert.equal((await call('GET', '/classes/DailySeed')).status, 403, 'the seeds are nobody\'s to read');
});

test('a run on the day\'s course enters that day\'s board and the all-time board, for its player alone', async () => {
  const [player, copier, newcomer] = [await signUp(), await signUp(), await signUp()];
  const { day, runs: [run] } = await dailyRuns(player, 1);
  const proof = JSON.stringify(run);
  const score = Math.trunc(run.score);

  const made = await createDaily(player, { day, Name: 'daily', Score: score, proof });
  assert.equal(made.status, 201, made.text);
  const record = await storedDaily(made.json.objectId);
  assert.equal(record.Score, score);
  assert.equal(record.owner, player.id);
  assert.equal(record.proof, undefined, 'the proof is kept with the Run, never with the record');
  assert.match(record.run || '', /^[A-Za-z0-9]+$/, JSON.stringify(record));
  const kept = await call('GET', `/classes/Run/${record.run}`);
  assert.equal(kept.status, 200, kept.text);
  assert.equal(kept.json.day, day);
  assert.equal(kept.json.Score, score);
  assert.equal(kept.json.proof, proof);
  for (const hidden of ['owner', 'seedId', 'ACL']) assert.equal(kept.json[hidden], undefined, `${hidden}: ${kept.text}`);
  const shown = await call('GET', `/classes/DailyScore/${made.json.objectId}`);
  assert.equal(shown.json.owner, undefined, shown.text);
  assert.equal(shown.json.ACL, undefined, shown.text);

  // The public run, copied by someone else, counts for nobody but its player.
  const copied = kept.json.proof;
  const theirs = await createDaily(copier, { day, Name: 'copier', Score: 0 });
  assert.equal(theirs.status, 201, theirs.text);
  refused(await saveDaily(copier, theirs.json.objectId, { Score: score, proof: copied }), 142, /sent by another player/, 'a copy on the day\'s board');
  refused(await call('POST', '/classes/HighScore', { body: { Name: 'copier', Score: score, proof: copied }, session: copier.session }),
    142, /sent by another player/, 'a copy on the all-time board');
  assert.equal((await storedDaily(theirs.json.objectId)).Score, 0);

  // The player's own run raises the all-time board too, linked to the same Run, and spends no
  // issued seed.
  const best = await call('POST', '/classes/HighScore', { body: { Name: 'daily', Score: score, proof }, session: player.session });
  assert.equal(best.status, 201, best.text);
  const high = await call('GET', `/classes/HighScore/${best.json.objectId}`, { master: true });
  assert.equal(high.json.Score, score);
  assert.equal(high.json.run, record.run, 'one run, kept once');
  const issued = await call('GET', `/classes/RunSeed?where=${encodeURIComponent(JSON.stringify({ owner: player.id }))}&count=1&limit=0`, { master: true });
  assert.equal(issued.json.count, 0);
  const ofTheDay = await call('GET', `/classes/Run?where=${encodeURIComponent(JSON.stringify({ day }))}&count=1&limit=0`, { master: true });
  assert.equal(ofTheDay.json.count, 1);

  // Every rule of the day's board, on a player's first record of the day.
  const other = (changes) => JSON.stringify({ ...run, ...changes });
  const cases = [
    { what: 'another day than today', body: { day: dayAfter(day, -1), Name: 'n', Score: 0 }, code: 142, error: /today's board/ },
    { what: 'a day written otherwise', body: { day: `${day}T00:00:00Z`, Name: 'n', Score: 0 }, code: 142, error: /YYYY-MM-DD/ },
    { what: 'a day that is no date', body: { day: day.slice(0, 5) + '02-30', Name: 'n', Score: 0 }, code: 142, error: /YYYY-MM-DD/ },
    { what: 'no day', body: { Name: 'n', Score: 0 }, code: 142, error: /YYYY-MM-DD/ },
    { what: 'an empty name', body: { day, Name: '', Score: 0 }, code: 142, error: /empty/ },
    { what: 'a score out of range', body: { day, Name: 'n', Score: 2147483648 }, code: 142, error: /0 to 2147483647/ },
    { what: 'a score without its run', body: { day, Name: 'n', Score: 1 }, code: 142, error: /needs the run/ },
    { what: 'a run on another seed', body: { day, Name: 'n', Score: 1, proof: other({ seed: '12345' }) }, code: 142, error: /day's seed/ },
    { what: 'a run from further on in the generator', body: { day, Name: 'n', Score: 1, proof: other({ drawn: 2 }) }, code: 142, error: /day's seed/ },
    { what: 'a run labelled with another day', body: { day, Name: 'n', Score: 1, proof: other({ seedId: `daily:${dayAfter(day, -1)}` }) },
      code: 142, error: /this day's course/ },
    { what: 'a run on an issued seed', body: { day, Name: 'n', Score: 1, proof: other({ seedId: 'SomeSeedId' }) }, code: 142, error: /this day's course/ },
    { what: 'a run the verifier plays otherwise', body: { day, Name: 'n', Score: 1, proof: other({ gameOverStep: run.gameOverStep + 50 }) },
      code: 142, error: /no run of this board's game/ },
    { what: 'a link to a run', body: { day, Name: 'n', Score: 0, run: record.run }, code: 142, error: /set by the server/ },
    { what: 'a day as an operation', body: { day: { __op: 'Delete' }, Name: 'n', Score: 0 }, code: 102, error: /day may only be set to a value/ },
  ];
  for (const c of cases) refused(await createDaily(newcomer, c.body), c.code, c.error, c.what);
  const none = await createDaily(newcomer, { day, Name: 'late', Score: 0 });
  assert.equal(none.status, 201, `none of them made a record: ${none.text}`);
  refused(await createDaily(newcomer, { day, Name: 'twice', Score: 0 }), 137, null, 'a second record of the day');
  refused(await saveDaily(newcomer, none.json.objectId, { day: dayAfter(day) }), 142, /day of a record cannot be changed/, 'a moved day');
  refused(await saveDaily(player, made.json.objectId, { Score: score - 1 }), 142, /may not go down/, 'a lower score');
  refused(await saveDaily(newcomer, made.json.objectId, { Name: 'mine now' }), 101, null, 'another player\'s record');
  refused(await saveDaily(player, made.json.objectId, { Score: score + 1, proof }), 142, new RegExp(`scores ${score}, not ${score + 1}`), 'above the run');
  assert.equal((await storedDaily(made.json.objectId)).Score, score);
});

test('one run sent to both boards at once is kept once, and both link to it', async () => {
  const player = await signUp();
  const { day, runs: [run] } = await dailyRuns(player, 1);
  const body = { Name: 'both', Score: Math.trunc(run.score), proof: JSON.stringify(run) };
  const [daily, best] = await Promise.all([
    createDaily(player, { ...body, day }),
    call('POST', '/classes/HighScore', { body, session: player.session }),
  ]);
  assert.equal(daily.status, 201, daily.text);
  assert.equal(best.status, 201, best.text);
  const high = await call('GET', `/classes/HighScore/${best.json.objectId}`, { master: true });
  assert.equal((await storedDaily(daily.json.objectId)).run, high.json.run);
  const ofTheDay = await call('GET', `/classes/Run?where=${encodeURIComponent(JSON.stringify({ day }))}&count=1&limit=0`, { master: true });
  assert.equal(ofTheDay.json.count, 1);
});

test('a day\'s board closes at midnight; its runs still count on the all-time board', async () => {
  const player = await signUp();
  // The last minute of the day: a record made, and a run played, before midnight.
  const { day, runs: [run] } = await dailyRuns(player, 1, (d) => `${d}T23:59:00Z`);
  const proof = JSON.stringify(run);
  const score = Math.trunc(run.score);
  const made = await createDaily(player, { day, Name: 'late', Score: 0 });
  assert.equal(made.status, 201, made.text);

  const next = dayAfter(day);
  setClock(`${next}T00:00:00Z`);
  const today = await course(player);
  assert.equal(today.day, next);
  refused(await saveDaily(player, made.json.objectId, { Score: score, proof }), 142, /board is closed/, 'yesterday\'s record raised today');
  refused(await createDaily(player, { day, Name: 'late', Score: 0 }), 142, /today's board/, 'a record of yesterday');
  refused(await createDaily(player, { day: next, Name: 'late', Score: score, proof }), 142, /this day's course/, 'yesterday\'s run on today\'s board');
  refused(await createDaily(player, { day: next, Name: 'late', Score: score, proof: JSON.stringify({ ...run, seedId: today.seedId }) }),
    142, /day's seed/, 'yesterday\'s run labelled as today\'s');
  assert.equal((await storedDaily(made.json.objectId)).Score, 0);
  // A name may still change on a closed board: only its scores are closed.
  assert.equal((await saveDaily(player, made.json.objectId, { Name: 'renamed' })).status, 200);

  // The all-time board takes a run of any day that has begun, and no other.
  const future = dayAfter(day, 40);
  refused(await call('POST', '/classes/HighScore', { body: { Name: 'late', Score: score, proof: JSON.stringify({ ...run, seedId: `daily:${future}` }) },
    session: player.session }), 142, /no day's course/, 'a day to come');
  const best = await call('POST', '/classes/HighScore', { body: { Name: 'late', Score: score, proof }, session: player.session });
  assert.equal(best.status, 201, best.text);
});

test('the own rank on a day\'s board is the count of that day\'s records above, and the board reads as Parse Server reads it', async () => {
  const day = newDay();
  const other = dayAfter(day);
  for (const [d, score] of [[day, 10], [day, 20], [day, 20], [day, 5], [other, 100], [other, 7]]) {
    const r = await call('POST', '/classes/DailyScore', { body: { day: d, Name: 'ranked', Score: score }, master: true });
    assert.equal(r.status, 201, r.text);
  }
  const count = async (where, master) => {
    const r = await call('GET', `/classes/DailyScore?where=${encodeURIComponent(JSON.stringify(where))}&count=1&limit=0`, { master });
    assert.equal(r.status, 200, r.text);
    assert.deepEqual(r.json.results, []);
    return { count: r.json.count, how: r.headers.get('x-plimbo-count') };
  };
  // [above, how many of the day's four records (10, 20, 20, 5) score more]
  for (const [x, above] of [[-1, 4], [0, 4], [4.5, 4], [5, 3], [9.5, 3], [10, 2], [19, 2], [20, 0], [99, 0]]) {
    for (const day_ of [day, { $eq: day }]) {
      const fast = await count({ day: day_, Score: { $gt: x } }, false);
      assert.deepEqual(fast, { count: above, how: 'per-day' }, `above ${x}, day ${JSON.stringify(day_)}`);
      assert.equal((await count({ day: day_, Score: { $gt: x } }, true)).count, above, `Parse Server's own count above ${x}`);
    }
  }
  // A day named with anything at all is a value, never a part of the query.
  assert.deepEqual(await count({ day: `${day}' OR '1'='1`, Score: { $gt: -1 } }, false), { count: 0, how: 'per-day' });
  // Another count than the game's goes to Parse Server.
  assert.deepEqual(await count({ day, Score: { $gte: 10 } }, false), { count: 3, how: null });

  const board = await call('GET', `/classes/DailyScore?where=${encodeURIComponent(JSON.stringify({ day }))}&order=-Score&limit=30`);
  assert.equal(board.status, 200, board.text);
  assert.deepEqual(board.json.results.map((r) => r.Score), [20, 20, 10, 5]);
  for (const r of board.json.results) assert.ok(r.owner === undefined && r.ACL === undefined, JSON.stringify(r));
  const up = await call('GET', `/classes/DailyScore?where=${encodeURIComponent(JSON.stringify({ day, Score: { $gt: 10 } }))}&order=Score&limit=1`);
  assert.deepEqual(up.json.results.map((r) => r.Score), [20]);

  // What the door refused, it still refuses on the day's board.
  const cases = [
    ['GET', `/classes/DailyScore?where=${encodeURIComponent(JSON.stringify({ day, owner: 'u' }))}`, 400],
    ['GET', `/classes/DailyScore?where=${encodeURIComponent(JSON.stringify({ day: { $regex: '^2' } }))}`, 400],
    ['GET', '/classes/DailyScore?order=-_rperm', 400],
    ['GET', '/classes/DailyScore?explain=true', 400],
    ['DELETE', '/classes/DailyScore/abc', 403],
    ['GET', '/classes/DailySeed', 403],
    ['POST', '/functions/dailyCourses', 403],
  ];
  for (const [method, route, status] of cases) {
    const r = await call(method, route, method === 'POST' ? { body: {} } : {});
    assert.equal(r.status, status, `${method} ${route}: ${r.text}`);
  }
});

// What the verifier prints of a proof's run with --trace: the text of its array of heights, or
// null from a verifier that prints none.
async function traceOf(proof) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-trace-'));
  try {
    const file = path.join(dir, 'proof.json');
    fs.writeFileSync(file, JSON.stringify(proof));
    const { stdout } = await promisify(execFile)(process.env.PLIMBO_VERIFIER, ['--trace', file], { timeout: 60_000, maxBuffer: 8 << 20 })
      .catch((e) => ({ stdout: e.stdout || '' }));
    const line = stdout.trim().split('\n').pop() || '';
    const found = /"trace":(\[[^\]]*\])/.exec(line);
    return found ? found[1] : null;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('a run on the day\'s course is kept with its heights step by step, for its ghost', async (t) => {
  const player = await signUp();
  const { day, runs: [run] } = await dailyRuns(player, 1);
  const printed = await traceOf(run);
  if (printed === null) {
    t.skip('this build\'s plimbo-verify prints no trace with --trace: nothing to keep yet');
    return;
  }
  const made = await createDaily(player, { day, Name: 'ghost', Score: Math.trunc(run.score), proof: JSON.stringify(run) });
  assert.equal(made.status, 201, made.text);
  const record = await storedDaily(made.json.objectId);
  const kept = await call('GET', `/classes/Run/${record.run}`);
  assert.equal(kept.status, 200, kept.text);
  assert.equal(kept.json.track, printed, 'the trace as the verifier printed it');
  const heights = JSON.parse(kept.json.track);
  assert.ok(heights.length >= run.gameOverStep, `${heights.length} heights for ${run.gameOverStep} steps`);
  assert.ok(heights.every((h) => typeof h === 'number' && Number.isFinite(h)));
});

// The game itself on today's course, from a data folder of its own: its bot plays one run on it and
// the program ends, after the board has had the run. Returns what it logged and its proof.
async function playDaily(folder, reaction) {
  const file = path.join(folder, 'proof.json');
  const { stderr } = await promisify(execFile)(game, ['--headless', '--autoplay', '--daily', '--until-game-over',
    '--bot-reaction', String(reaction), '--bot-noise', '0.02', '--frames', '20000', '--data-dir', folder, '--lang', 'en',
    '--backend', endpoint.url, '--parse-app-id', endpoint.appId, '--parse-client-key', endpoint.clientKey,
    '--proof', file], { timeout: 90_000, maxBuffer: 8 << 20,
    // The device's clock where the server's has been moved: a day far from the device's is refused.
    env: { ...process.env, PLIMBO_DEVICE_CLOCK: fs.readFileSync(endpoint.clockFile, 'utf8') } });
  return { stderr, proof: JSON.parse(fs.readFileSync(file, 'utf8')) };
}

test('two installations play today\'s course in the game, the second beside the first\'s run, both on today\'s board', async (t) => {
  const traces = await promisify(execFile)(process.env.PLIMBO_VERIFIER, ['--trace', '--version']).then(() => true, () => false);
  if (!traces) {
    t.skip('this build\'s plimbo-verify prints no trace: there is no ghost to climb beside');
    return;
  }
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-daily-game-'));
  try {
    for (let attempt = 0; attempt < 4; ++attempt) {
      const day = newDay();
      setClock(`${day}T12:00:00Z`);
      const first = await playDaily(path.join(home, `${day}-first`), 0.12);
      if (Math.trunc(first.proof.score) < 1) continue;  // no point, no record: another day's course
      assert.equal(first.proof.seedId, `daily:${day}`);
      const second = await playDaily(path.join(home, `${day}-second`), 0.1);
      assert.equal(second.proof.seedId, `daily:${day}`);
      assert.equal(second.proof.seed, first.proof.seed, 'the same course for both');
      assert.match(second.stderr, /daily: mobbit's run climbs beside this one/);
      assert.doesNotMatch(first.stderr, /climbs beside/, 'the first had nobody to climb beside');
      const where = encodeURIComponent(JSON.stringify({ day }));
      const board = await call('GET', `/classes/DailyScore?where=${where}&order=-Score&limit=30`);
      assert.equal(board.status, 200, board.text);
      const expected = [first, second].map((p) => Math.trunc(p.proof.score)).filter((s) => s >= 1).sort((a, b) => b - a);
      assert.deepEqual(board.json.results.map((r) => r.Score), expected);
      assert.ok(board.json.results.every((r) => typeof r.run === 'string' && r.run !== ''));
      return;
    }
    throw new Error('four days\' courses gave the bot no run of a point');
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
});
