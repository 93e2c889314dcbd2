// A higher score is taken only with the run that made it: a proof the game wrote of a run on a seed
// the board issued to the same user, which the server plays again on its verifier. Runs are real
// ones, played by the game's own bot headless (PLIMBO_GAME) on seeds the fixture's server issued.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { call, createRecord, signUp, stored } from './rest.mjs';

const game = process.env.PLIMBO_GAME;
if (!game) throw new Error('PLIMBO_GAME is not set: run this test through ctest');

// The game's bot plays one run on `seed` and writes its proof, which is returned parsed.
async function play(seed) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-proof-'));
  try {
    const file = path.join(dir, 'proof.json');
    await promisify(execFile)(game, ['--headless', '--autoplay', '--until-game-over', '--seed', seed,
      '--bot-reaction', '0.12', '--bot-noise', '0.02', '--frames', '20000', '--data-dir', path.join(dir, 'data'),
      '--lang', 'en', '--proof', file], { timeout: 60_000 });
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function issueSeeds(user, params) {
  const r = await call('POST', '/functions/issueSeeds', { body: params, session: user.session });
  assert.equal(r.status, 200, r.text);
  return r.json.result;
}

// A run of the bot on one of the user's issued seeds that scores at least `least`, with the seed's
// id put in as the game puts it in. Some seeds end in a fall before the first point (about one in
// four): those are given back as the game gives them back, for new ones.
async function runOnIssuedSeed(user, least) {
  const tried = [];
  for (let round = 0; round < 4; ++round) {
    for (const seed of await issueSeeds(user, { count: 5, spent: tried.splice(0) })) {
      const proof = await play(seed.seed);
      assert.equal(proof.seed, seed.seed);
      assert.equal(proof.drawn, 0);
      if (Math.trunc(proof.score) >= least) return { ...proof, seedId: seed.id };
      tried.push(seed.id);
    }
  }
  throw new Error(`none of twenty issued seeds made a run of ${least} points`);
}

function save(user, id, body) {
  return call('PUT', `/classes/HighScore/${id}`, { body, session: user.session });
}

async function runsOnSeed(seedId) {
  const where = encodeURIComponent(JSON.stringify({ seedId }));
  const r = await call('GET', `/classes/Run?where=${where}&count=1&limit=0`, { master: true });
  assert.equal(r.status, 200, r.text);
  return r.json.count;
}

test('a run on an issued seed raises the score once, and is kept as a public Run', async () => {
  const user = await signUp();
  const id = await createRecord(user, 'prover', 0);
  const run = await runOnIssuedSeed(user, 1);
  const proof = JSON.stringify(run);
  const score = Math.trunc(run.score);

  // A claim above what the run makes is refused, and spends nothing: the same run then counts.
  const above = await save(user, id, { Score: score + 1, proof });
  assert.equal(above.json && above.json.code, 142, above.text);
  assert.match(above.json.error, new RegExp(`scores ${score}, not ${score + 1}`));
  assert.equal((await stored(id)).Score, 0);

  // The same save twice at once: however they interleave, the seed makes one Run.
  const both = await Promise.all([save(user, id, { Score: score, proof }), save(user, id, { Score: score, proof })]);
  assert.ok(both.some((r) => r.status === 200), both.map((r) => r.text).join('\n'));
  for (const r of both) if (r.status !== 200) assert.match(r.json.error, /used already/);
  assert.equal(await runsOnSeed(run.seedId), 1);

  const record = await stored(id);
  assert.equal(record.Score, score);
  assert.equal(record.proof, undefined, 'the proof is kept with the Run, never with the record');
  assert.match(record.run || '', /^[A-Za-z0-9]+$/, JSON.stringify(record));

  // Anyone may fetch the Run by its id and play it again; who ran it stays the board's business.
  const kept = await call('GET', `/classes/Run/${record.run}`);
  assert.equal(kept.status, 200, kept.text);
  assert.equal(kept.json.proof, proof);
  assert.equal(kept.json.Score, score);
  for (const hidden of ['owner', 'seedId', 'ACL']) assert.equal(kept.json[hidden], undefined, `${hidden}: ${kept.text}`);
  const list = await call('GET', '/classes/Run');
  assert.equal(list.status, 403, `the runs cannot be listed: ${list.text}`);

  // Its seed is spent: the same run again, for a higher claim, is refused for that.
  const again = await save(user, id, { Score: score + 1, proof });
  assert.equal(again.json && again.json.code, 142, again.text);
  assert.match(again.json.error, /used already/);
  assert.equal((await stored(id)).Score, score);
});

test('a higher score without a run of its own on an issued seed is refused and changes nothing', async () => {
  const user = await signUp();
  const id = await createRecord(user, 'forger', 0);
  const other = await signUp();
  const [seed] = await issueSeeds(user, { count: 1 });
  const [othersSeed] = await issueSeeds(other, { count: 1 });
  // Runs as the game writes them: one on a seed of the device's own, one on each issued seed.
  const [local, mine, others] = await Promise.all([play('12345'), play(seed.seed), play(othersSeed.seed)]);
  assert.equal(local.seedId, '');
  const onMine = { ...mine, seedId: seed.id };
  const text = (proof) => JSON.stringify(proof);

  const cases = [
    // The forged score of the README: the most a Score may be, sent on its own.
    { what: 'no proof', body: { Score: 2147483647 }, code: 142, error: /needs the run that made it/ },
    { what: 'a proof that is no JSON', body: { Score: 5, proof: '{"actions":' }, code: 142, error: /not JSON/ },
    { what: 'a proof that is a list', body: { Score: 5, proof: '[1]' }, code: 142, error: /not a JSON object/ },
    // Refused at the door, as every field given as an object is.
    { what: 'a proof that is no text', body: { Score: 5, proof: { ...onMine } }, code: 102, error: /proof may only be set to a value/ },
    { what: 'a seed of the device\'s own', body: { Score: 1, proof: text(local) }, code: 142, error: /device's own/ },
    { what: 'another user\'s issued seed', body: { Score: 1, proof: text({ ...others, seedId: othersSeed.id }) },
      code: 142, error: /issued to someone else/ },
    { what: 'a seed the board never issued', body: { Score: 1, proof: text({ ...onMine, seedId: 'NoSuchSeed' }) },
      code: 142, error: /not issued by this board/ },
    { what: 'an issued seed\'s id on another seed', body: { Score: 1, proof: text({ ...local, seedId: seed.id }) },
      code: 142, error: /did not start on the seed it names/ },
    { what: 'a run from further on in the generator', body: { Score: 1, proof: text({ ...onMine, drawn: 3 }) },
      code: 142, error: /did not start on the seed it names/ },
    // Changed after the game wrote it: the verifier's own play disagrees.
    { what: 'a game over moved on', body: { Score: 1, proof: text({ ...onMine, gameOverStep: onMine.gameOverStep + 50 }) },
      code: 142, error: /no run of this board's game: .*step/ },
    { what: 'another version of the game', body: { Score: 1, proof: text({ ...onMine, simulation: 'sim-0000000000000000' }) },
      code: 1001, error: /does not check runs of this version of the game/ },
  ];
  for (const c of cases) {
    const r = await save(user, id, c.body);
    assert.equal(r.json && r.json.code, c.code, `${c.what}: ${r.text}`);
    assert.match(r.json.error, c.error, c.what);
    const record = await stored(id);
    assert.equal(record.Score, 0, c.what);
    assert.equal(record.run, undefined, c.what);
  }
  // None of them spent the seed: the run on it still counts where it scores.
  assert.equal(await runsOnSeed(seed.id), 0);
  const r = await save(user, id, { Score: Math.trunc(mine.score), proof: text(onMine) });
  assert.equal(r.status, 200, r.text);
  // And the link to a run is never the client's to set.
  const linked = await save(user, id, { run: 'SomeoneElse' });
  assert.equal(linked.json && linked.json.code, 142, linked.text);
});

test('a new record with a higher score needs its run too, and a user has one record', async () => {
  const user = await signUp();
  const unproven = await call('POST', '/classes/HighScore', { body: { Name: 'newcomer', Score: 1 }, session: user.session });
  assert.equal(unproven.json && unproven.json.code, 142, unproven.text);
  const run = await runOnIssuedSeed(user, 1);
  const proof = JSON.stringify(run);
  const made = await call('POST', '/classes/HighScore', { body: { Name: 'newcomer', Score: Math.trunc(run.score), proof }, session: user.session });
  assert.equal(made.status, 201, made.text);
  assert.match((await stored(made.json.objectId)).run || '', /^[A-Za-z0-9]+$/);
  // A second record is refused before its run is checked, so that its seed stays unspent.
  const next = await runOnIssuedSeed(user, 1);
  const second = await call('POST', '/classes/HighScore', { body: { Name: 'twice', Score: 1, proof: JSON.stringify(next) }, session: user.session });
  assert.equal(second.json && second.json.code, 137, second.text);
  assert.equal(await runsOnSeed(next.seedId), 0);
});

// What the board holds for the user, not what one answer shows.
async function unusedSeeds(user) {
  const where = encodeURIComponent(JSON.stringify({ owner: user.id, used: false }));
  const r = await call('GET', `/classes/RunSeed?where=${where}&count=1&limit=0`, { master: true });
  assert.equal(r.status, 200, r.text);
  return r.json.count;
}

test('issueSeeds holds at most five unused seeds a user, however it is called', async () => {
  const user = await signUp();
  const answers = await Promise.all(Array.from({ length: 10 }, () => issueSeeds(user, { count: 5 })));
  const ids = new Set(answers.flat().map((s) => s.id));
  assert.equal(ids.size, 5, `ten calls at once handed out ${ids.size} seeds`);
  assert.equal(await unusedSeeds(user), 5, 'ten calls at once left more unused');
  for (const a of answers) assert.equal(a.length, 5);

  const seeds = await issueSeeds(user, { count: 50 });
  assert.equal(seeds.length, 5);
  assert.deepEqual(new Set(seeds.map((s) => s.id)), ids, 'the same seeds until they are spent');
  for (const s of seeds) {
    assert.match(s.seed, /^(0|[1-9][0-9]*)$/);
    assert.ok(BigInt(s.seed) < 2n ** 64n, s.seed);
  }
  assert.equal(new Set(seeds.map((s) => s.seed)).size, 5, 'five different seeds');
  for (const [count, length] of [[1, 1], [0, 1], ['x', 1], [-3, 1], [3, 3]]) {
    assert.equal((await issueSeeds(user, { count })).length, length, `count ${count}`);
  }

  // A seed given back as played is replaced by a new one; another user cannot give it back.
  const stranger = await signUp();
  await issueSeeds(stranger, { count: 1, spent: [seeds[0].id] });
  assert.ok((await issueSeeds(user, { count: 5 })).some((s) => s.id === seeds[0].id), 'a stranger spent the seed');
  const after = await issueSeeds(user, { count: 5, spent: [seeds[0].id] });
  assert.equal(after.length, 5);
  assert.ok(!after.some((s) => s.id === seeds[0].id), 'the spent seed is handed out again');
  assert.equal(after.filter((s) => ids.has(s.id)).length, 4);
  assert.equal(await unusedSeeds(user), 5);

  const anonymous = await call('POST', '/functions/issueSeeds', { body: { count: 1 } });
  assert.ok(anonymous.status >= 400, anonymous.text);
});

// What the verifier makes of a proof here, as the server's would.
async function verdictOf(proof) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-verdict-'));
  try {
    const file = path.join(dir, 'proof.json');
    fs.writeFileSync(file, JSON.stringify(proof));
    const { stdout } = await promisify(execFile)(process.env.PLIMBO_VERIFIER, [file], { timeout: 60_000 }).catch((e) => e);
    return JSON.parse(stdout.trim());
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The run as it goes on after its one revive, 300 steps past its game over: the kept actions,
// the revive, then taps on a beat; its claim taken from what the verifier makes of it.
async function continued(run, every) {
  const last = run.actions.split(',').reduce((at, token) => at + Number.parseInt(token, 10), 0);
  const taps = Array.from({ length: 120 }, (_, i) => (i === 0 ? 20 : every + ((i * 7) % 5) - 2));
  const proof = { ...run, actions: `${run.actions},${run.gameOverStep + 300 - last}v,${taps.join(',')}`, gameOverStep: 90000 };
  const first = await verdictOf(proof);
  // It ends where the verifier finds its game over: after the last tap, or before it.
  const found = /(?:ends at step|the game over at step) (\d+)/.exec(first.reason || '');
  assert.ok(found, JSON.stringify(first));
  const end = Number(found[1]);
  const ended = proof.actions.split(',');
  // Only the actions up to its game over belong to it.
  let at = 0;
  const kept = ended.filter((token) => (at += Number.parseInt(token, 10)) <= end);
  const trimmed = { ...proof, actions: kept.join(','), gameOverStep: end };
  const verdict = await verdictOf(trimmed);
  assert.equal(verdict.ok, true, JSON.stringify(verdict));
  return { proof: { ...trimmed, score: verdict.score, maxHeight: verdict.maxHeight }, score: Math.trunc(verdict.score) };
}

test('a run sent at its game over may come again after its revive took it further; another run on its seed may not', async () => {
  const user = await signUp();
  const id = await createRecord(user, 'reviver', 0);
  // Sent at its game over for a point less than it made (a claim may be lower than the run):
  // the revived run, whose score goes on from there, then raises it by that point.
  const run = await runOnIssuedSeed(user, 2);
  const score = Math.trunc(run.score) - 1;
  const first = await save(user, id, { Score: score, proof: JSON.stringify(run) });
  assert.equal(first.status, 200, first.text);
  const further = await continued(run, 14);
  assert.ok(further.score > score, `the revived run scores ${further.score}`);
  // Another run on the same seed: its first tap a step later, then the same taps.
  const [head, ...rest] = further.proof.actions.split(',');
  const other = { ...further.proof, actions: [String(Number.parseInt(head, 10) + 1), ...rest].join(',') };
  const refused = await save(user, id, { Score: further.score, proof: JSON.stringify(other) });
  assert.equal(refused.json && refused.json.code, 142, refused.text);
  assert.match(refused.json.error, /used already/);

  const taken = await save(user, id, { Score: further.score, proof: JSON.stringify(further.proof) });
  assert.equal(taken.status, 200, taken.text);
  const record = await stored(id);
  assert.equal(record.Score, further.score);
  assert.equal(await runsOnSeed(run.seedId), 1, 'the run goes on in the Run it was kept as');
  const kept = await call('GET', `/classes/Run/${record.run}`);
  assert.equal(JSON.parse(kept.json.proof).gameOverStep, further.proof.gameOverStep);
});
