'use strict';
// Rules that hold whichever client writes: a record belongs to the user who made it, its Score is
// a 32-bit integer that only ever goes up, only with the run that made it, and its Name is short
// plain text. Among equal scores the record that reached its score first ranks higher.

const crypto = require('crypto');
const os = require('os');
const { verifier, Unavailable } = require('../verifier');
const { clock, dayOf, secondsLeft, isDay } = require('../clock');

const MAX_SCORE = 2147483647;
// A run's proof as the client sends it: a few kilobytes for five minutes of play.
const MAX_PROOF_BYTES = 200_000;
// Seeds a user holds unused at most: a few runs offline, never a stock to pick the easiest from.
const MAX_SEEDS = 5;
// Errors of their own, so that a client can tell "send it again after an update" and "send it
// again later" from a proof that is refused for good (VALIDATION_ERROR).
const UNKNOWN_VERSION = 1001;
const CANNOT_CHECK = 1002;
// A run on the day's course names its seed "daily:YYYY-MM-DD".
const DAILY_PREFIX = 'daily:';

const serverClock = clock();
const today = () => dayOf(serverClock.now());

const runs = verifier({
  program: process.env.PLIMBO_VERIFIER,
  assets: process.env.PLIMBO_VERIFIER_ASSETS,
  processes: Number(process.env.PLIMBO_VERIFY_PROCESSES) || Math.max(1, os.cpus().length),
  memoryMb: process.env.PLIMBO_VERIFY_MEMORY_MB === undefined ? 512 : Number(process.env.PLIMBO_VERIFY_MEMORY_MB),
});
if (runs.simulation) console.log(`checking runs of ${runs.simulation} on assets ${runs.assets}`);
else console.error('warning: no run verifier (PLIMBO_VERIFIER): every higher score will be refused');
// The name rule the game checks too: one table for both (server/name-rule.json).
const NAME_RULE = require('../name-rule.json');

function inRanges(ranges, codePoint) {
  return ranges.some(([first, last]) => codePoint >= first && codePoint <= last);
}

function refuse(message) {
  throw new Parse.Error(Parse.Error.VALIDATION_ERROR, message);
}

function checkScore(score) {
  if (typeof score !== 'number' || !Number.isInteger(score) || score < 0 || score > MAX_SCORE) {
    refuse('Score must be a whole number from 0 to 2147483647');
  }
}

// The name as it is stored: in NFC, so that one name looks and compares as one. A name of blanks
// is a name; only what shows nothing at all, or acts on the text around it, is refused.
function checkName(name) {
  if (typeof name !== 'string') refuse('Name must be text');
  const normal = name.normalize('NFC');
  // Counted in code points, so that a Japanese name gets as many characters as a Latin one.
  const codePoints = Array.from(normal, (c) => c.codePointAt(0));
  if (codePoints.length === 0) refuse('Name may not be empty');
  if (codePoints.length > NAME_RULE.maxCharacters) refuse(`Name may have at most ${NAME_RULE.maxCharacters} characters`);
  if (codePoints.some((c) => inRanges(NAME_RULE.refused, c))) {
    refuse('Name may not contain control, invisible formatting or default-ignorable characters');
  }
  return normal;
}

// A field may only be set to a value: an Increment, Add or Unset would act on the stored value
// behind the checks above (two Increments at once can pass MAX_SCORE between them).
function checkPlainSet(object, field) {
  const op = object.op(field);
  if (op && !(op instanceof Parse.Op.Set)) refuse(`${field} may only be set to a value`);
}

// Whether the save sets `field`. Parse's own dirty() says yes to every field of an object that has
// no id yet, which every new record is in its beforeSave.
function sets(object, field) {
  return object.dirtyKeys().includes(field);
}

// The proof that comes with a higher score, read: refused unless it is a JSON object of this
// board's version of the game.
function readProof(object) {
  const text = object.get('proof');
  if (typeof text !== 'string') refuse('a higher Score needs the run that made it ("proof")');
  if (Buffer.byteLength(text, 'utf8') > MAX_PROOF_BYTES) refuse(`the proof is longer than ${MAX_PROOF_BYTES} bytes`);
  let claim;
  try {
    claim = JSON.parse(text);
  } catch {
    refuse('the proof is not JSON');
  }
  if (!claim || typeof claim !== 'object' || Array.isArray(claim)) refuse('the proof is not a JSON object');
  if (!runs.simulation) throw new Parse.Error(CANNOT_CHECK, 'this board cannot check runs now: it has no verifier');
  if (claim.simulation !== runs.simulation) {
    throw new Parse.Error(UNKNOWN_VERSION, `this board does not check runs of this version of the game (${String(claim.simulation).slice(0, 40)})`);
  }
  return { text, claim };
}

// The verifier's play of a proof that makes at least `score`; refuses, with the reason, one that
// does not.
async function playedOut(text, score, options) {
  let verdict;
  try {
    verdict = await runs.verify(text, options);
  } catch (err) {
    if (err instanceof Unavailable) throw new Parse.Error(CANNOT_CHECK, `this board cannot check runs now: ${err.message}`);
    throw err;
  }
  if (!verdict.ok) refuse(`the proof is no run of this board's game: ${String(verdict.reason).slice(0, 300)}`);
  const proven = Math.trunc(verdict.score);
  if (proven < score) refuse(`the run scores ${proven}, not ${score}`);
  return { verdict, proven };
}

// A kept run's ACL: anyone may read it (to watch it, or race it), its player alone write it.
function runAcl(user) {
  const acl = new Parse.ACL();
  acl.setPublicReadAccess(true);
  acl.setWriteAccess(user.id, true);
  return acl;
}

// Plays the proof that comes with a higher score and keeps it as a Run of its own; the record
// then links to it. Refuses, with the reason, a proof that does not make at least `score`.
async function proveScore(request, score) {
  const { object, user } = request;
  const { text, claim } = readProof(object);
  // A run on a day's course counts here too, on that day or later.
  if (typeof claim.seedId === 'string' && claim.seedId.startsWith(DAILY_PREFIX)) {
    const day = claim.seedId.slice(DAILY_PREFIX.length);
    if (!isDay(day) || day > today()) refuse('the run names no day\'s course of this board');
    await checkDailySeed(claim, day);
    const { verdict, proven } = await playedOut(text, score, { trace: true });
    const run = await keepDailyRun(user, day, text, verdict, proven);
    object.set('run', run.id);
    return;
  }
  // The seed: one this board issued to this user, on which the run began.
  if (typeof claim.seedId !== 'string' || claim.seedId === '') {
    refuse('the run was played on a seed of the device\'s own; only runs on seeds this board issued count');
  }
  let seed;
  try {
    seed = await new Parse.Query('RunSeed').get(claim.seedId, { useMasterKey: true });
  } catch (err) {
    if (err && err.code === Parse.Error.OBJECT_NOT_FOUND) refuse('the run\'s seed was not issued by this board');
    throw err;
  }
  if (seed.get('owner') !== user.id) refuse('the run\'s seed was issued to someone else');
  if (claim.seed !== seed.get('seed') || claim.drawn !== 0) refuse('the run did not start on the seed it names');
  // A seed makes one run. That run may come twice: sent at its game over, and again after its
  // one revive took it further; then its actions go on from where the kept ones ended.
  let continued = null;
  if (seed.get('used')) {
    continued = await new Parse.Query('Run').equalTo('seedId', claim.seedId).first({ useMasterKey: true });
    const kept = continued ? JSON.parse(continued.get('proof')) : null;
    const goesOn = kept && continued.get('owner') === user.id && typeof claim.actions === 'string' &&
      typeof kept.actions === 'string' && claim.actions.startsWith(`${kept.actions},`) &&
      claim.actions.slice(kept.actions.length).includes('v');
    if (!goesOn) refuse('the run\'s seed was used already');
  }

  const { verdict, proven } = await playedOut(text, score);

  // Its seed names the run: a unique index lets a seed make one run only, however many saves race.
  const run = continued || new Parse.Object('Run');
  run.setACL(runAcl(user));
  run.set({ proof: text, owner: user.id, seedId: claim.seedId, Score: proven, maxHeight: verdict.maxHeight,
    gameOverStep: verdict.gameOverStep, simulation: runs.simulation });
  try {
    await run.save(null, { useMasterKey: true });
  } catch (err) {
    if (err && err.code === Parse.Error.DUPLICATE_VALUE) refuse('the run\'s seed was used already');
    throw err;
  }
  seed.set('used', true);
  await seed.save(null, { useMasterKey: true });
  object.set('run', run.id);
}

// The rules of a board's record, the all-time one's and each day's alike. `board` names the fields
// set to plain values only, what else a save must be (`check`), the user's record already there
// (`mine`, and `twice` for its refusal) and how a higher score is proven (`prove`).
async function keepRecordRules(request, board) {
  const { object, original, user, master } = request;
  const creating = !original;
  for (const field of board.fields) checkPlainSet(object, field);
  // The link to a run is the server's to make, never the client's; so is when a score was reached.
  if (sets(object, 'run') && !master) refuse('run is set by the server');
  if (sets(object, 'scoredAt') && !master) refuse('scoredAt is set by the server');
  const before = creating ? 0 : original.get('Score');
  const score = object.get('Score');
  const raising = sets(object, 'Score') && typeof score === 'number' && score > (typeof before === 'number' ? before : 0);

  // Every rule that needs no run first: a save refused for its name, its owner or a second record
  // must not spend the seed of the run it came with.
  if (creating) {
    if (!user && !master) refuse('sign in first');
    checkScore(score);
    object.set('Name', checkName(object.get('Name')));
    // Whatever ACL the client sent: public read, owner-only write. A record made with the master
    // key and no user gets the same public read and no write at all, never an open record.
    if (user || !object.getACL()) {
      const acl = new Parse.ACL();
      acl.setPublicReadAccess(true);
      acl.setPublicWriteAccess(false);
      if (user) acl.setWriteAccess(user.id, true);
      object.setACL(acl);
    }
    // Who owns a record is the server's to say, once: never what the client sent.
    if (user) object.set('owner', user.id);
    else if (!master) object.unset('owner');
    board.check(request, { creating, raising });
    // The unique index refuses a second record of a user too, but only after its run was kept.
    if (user && raising && !master) {
      const mine = await board.mine(user, object).first({ useMasterKey: true });
      if (mine) throw new Parse.Error(Parse.Error.DUPLICATE_VALUE, board.twice);
    }
  } else {
    // Who may change a record is its ACL's to say (its owner alone, as made above), and Parse
    // Server asks it before this runs: it first tries the write with the user's rights, and a user
    // the ACL leaves out is answered "Object not found." with no rule run and no proof played.
    if (sets(object, 'Score')) {
      checkScore(score);
      if (typeof before === 'number' && score < before) refuse('Score may not go down');
    }
    if (sets(object, 'Name')) object.set('Name', checkName(object.get('Name')));
    if (sets(object, 'owner') && !master) refuse('the owner of a record cannot be changed');
    // The ACL stays as it was made: an owner cannot open the record to others.
    if (sets(object, 'ACL') && !master) refuse('the ACL of a record cannot be changed');
    board.check(request, { creating, raising });
  }

  if (raising && !master) await board.prove(request, score);
  // Read, kept as a Run where it proved the score, and never stored with the record.
  object.revert('proof');
  // When the record reached its score: among equal scores the earlier one ranks higher, so a tie
  // is never settled by the database's whim. Stamped only once every rule has passed, so that a
  // refused save moves nobody.
  if (!sets(object, 'scoredAt') && (creating || raising)) {
    object.set('scoredAt', new Date());
  }
}

// The board's order: by Score, and among equal scores the one reached first, whichever way Score
// runs (the board falls, the next score up rises).
function tiesByScoredAt(request) {
  const { query } = request;
  const order = query.toJSON().order;
  if (typeof order !== 'string') return query;
  const keys = order.split(',');
  if (!keys.some((k) => k === 'Score' || k === '-Score') || keys.some((k) => k.replace(/^-/, '') === 'scoredAt')) return query;
  query.addAscending('scoredAt');
  return query;
}

Parse.Cloud.beforeSave('HighScore', (request) => keepRecordRules(request, {
  fields: ['Score', 'Name', 'proof', 'run', 'scoredAt'],
  check: () => {},
  mine: (user) => new Parse.Query('HighScore').equalTo('owner', user.id),
  twice: 'this user has a record already',
  prove: proveScore,
}));

// The day's course: one seed for everyone each UTC day, drawn at the day's first request, so that
// nobody knows it before the day begins. Requests that race each draw one; the unique index on
// the day (migrate.sql) keeps the first, and the others read it back.
async function dailySeed(day) {
  const read = () => new Parse.Query('DailySeed').equalTo('day', day).first({ useMasterKey: true });
  const found = await read();
  if (found) return found.get('seed');
  const seed = new Parse.Object('DailySeed');
  // From the system's secure generator, as an issued seed is: the next day's cannot be told.
  seed.set({ day, seed: crypto.randomBytes(8).readBigUInt64BE().toString() });
  seed.setACL(new Parse.ACL());
  try {
    await seed.save(null, { useMasterKey: true });
    return seed.get('seed');
  } catch (err) {
    if (!err || err.code !== Parse.Error.DUPLICATE_VALUE) throw err;
  }
  const drawn = await read();
  if (!drawn) throw new Parse.Error(Parse.Error.INTERNAL_SERVER_ERROR, 'the day\'s seed could not be drawn');
  return drawn.get('seed');
}

Parse.Cloud.define('dailyCourse', async (request) => {
  if (!request.user) refuse('sign in first');
  const now = serverClock.now();
  const day = dayOf(now);
  return { day, seed: await dailySeed(day), seedId: `${DAILY_PREFIX}${day}`, secondsLeft: secondsLeft(now) };
});

// A proof on a day's course must have begun on that day's seed, which is drawn only once the day
// has begun: a day with no seed yet has no runs.
async function checkDailySeed(claim, day) {
  const seed = await new Parse.Query('DailySeed').equalTo('day', day).first({ useMasterKey: true });
  if (!seed) refuse('the run names no day\'s course of this board');
  if (claim.seed !== seed.get('seed') || claim.drawn !== 0) refuse('the run did not start on the day\'s seed');
}

// A run on a day's course is named by what it came to: everyone plays the same seed, and any run
// is public, so a copy of another's would otherwise count twice. The unique index on (day, Score,
// gameOverStep, maxHeight) keeps one Run of each outcome; its owner may send it again (an answer
// lost on the way), nobody else may.
async function keepDailyRun(user, day, text, verdict, proven) {
  const outcome = { day, Score: proven, gameOverStep: verdict.gameOverStep, maxHeight: verdict.maxHeight };
  const find = () => {
    const query = new Parse.Query('Run');
    for (const [field, value] of Object.entries(outcome)) query.equalTo(field, value);
    return query.first({ useMasterKey: true });
  };
  const ours = (run) => {
    if (run.get('owner') !== user.id) refuse('this run was sent by another player');
    return run;
  };
  const kept = await find();
  if (kept) return ours(kept);
  const run = new Parse.Object('Run');
  run.setACL(runAcl(user));
  run.set({ ...outcome, proof: text, owner: user.id, simulation: runs.simulation });
  // The heights step by step, for the ghost of the run that others race; a verifier that prints
  // none leaves the run without one.
  if (typeof verdict.trace === 'string') run.set('track', verdict.trace);
  try {
    await run.save(null, { useMasterKey: true });
    return run;
  } catch (err) {
    if (!err || err.code !== Parse.Error.DUPLICATE_VALUE) throw err;
  }
  // The same outcome kept a moment ago, by this save's twin or by someone else.
  const raced = await find();
  if (!raced) refuse('this run was sent by another player');
  return ours(raced);
}

// A higher score on a day's board: a run on that day's course, sent on that day.
async function proveDailyScore(request, score) {
  const { object, user } = request;
  const day = object.get('day');
  const { text, claim } = readProof(object);
  if (claim.seedId !== `${DAILY_PREFIX}${day}`) refuse('the run was not played on this day\'s course');
  await checkDailySeed(claim, day);
  const { verdict, proven } = await playedOut(text, score, { trace: true });
  // Checked again once played: a check that ran past midnight came too late.
  if (day !== today()) refuse('that day\'s board is closed');
  const run = await keepDailyRun(user, day, text, verdict, proven);
  object.set('run', run.id);
}

// Each day's board: a record per user and day, made on that day and raised only while it lasts.
Parse.Cloud.beforeSave('DailyScore', (request) => keepRecordRules(request, {
  fields: ['Score', 'Name', 'proof', 'run', 'day', 'scoredAt'],
  check: ({ object, master }, { creating, raising }) => {
    if (creating) {
      const day = object.get('day');
      if (!isDay(day)) refuse('day must be a day as "YYYY-MM-DD"');
      // The operator may make a record of any day; a player only of today's.
      if (!master && day !== today()) refuse('a record may only be made on today\'s board');
    } else {
      if (sets(object, 'day') && !master) refuse('the day of a record cannot be changed');
      if (raising && !master && object.get('day') !== today()) refuse('that day\'s board is closed');
    }
  },
  mine: (user, object) => new Parse.Query('DailyScore').equalTo('owner', user.id).equalTo('day', object.get('day')),
  twice: 'this user has a record of this day already',
  prove: proveDailyScore,
}));

// Installations sign in anonymously; a username and password sign-up is nothing the game offers.
Parse.Cloud.beforeSave(Parse.User, (request) => {
  if (request.master || request.original) return;
  const authData = request.object.get('authData');
  if (!authData || !authData.anonymous || Object.keys(authData).length !== 1) {
    throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, 'only anonymous sign-in is open');
  }
});

// The board needs names and scores only; each record's ACL would name its owner's user id.
function hideOwners(request) {
  if (request.master) return request.objects;
  for (const object of request.objects) {
    object.unset('ACL');
    object.unset('owner');
  }
  return request.objects;
}
Parse.Cloud.afterFind('HighScore', hideOwners);
Parse.Cloud.afterFind('DailyScore', hideOwners);
Parse.Cloud.beforeFind('HighScore', tiesByScoredAt);
Parse.Cloud.beforeFind('DailyScore', tiesByScoredAt);

// Seeds for runs to come: the user's unused ones, topped up to what it asks for (at most five).
// Offline the game plays on these; a run on any other seed stays on the device. Seeds the game has
// played on without a new best come back in `spent`, so that the next runs are on new ones.
//
// Each unused seed holds one of five slots of its user, and a unique index (migrate.sql) lets a
// slot be held once: calls that race, on any server process, never leave more than five unused.
Parse.Cloud.define('issueSeeds', async (request) => {
  const { user, params } = request;
  if (!user) refuse('sign in first');
  const wanted = Math.min(MAX_SEEDS, Math.max(1, Number.parseInt(params.count, 10) || 1));
  const spent = Array.isArray(params.spent) ? params.spent.filter((id) => typeof id === 'string').slice(0, MAX_SEEDS) : [];
  const unused = () => new Parse.Query('RunSeed').equalTo('owner', user.id).equalTo('used', false)
    .ascending('createdAt').limit(MAX_SEEDS).find({ useMasterKey: true });

  let held = await unused();
  const given = held.filter((s) => spent.includes(s.id));
  if (given.length > 0) {
    for (const s of given) s.set('used', true);
    await Parse.Object.saveAll(given, { useMasterKey: true });
    held = held.filter((s) => !given.includes(s));
  }
  const taken = new Set(held.map((s) => s.get('slot')));
  const free = Array.from({ length: MAX_SEEDS }, (_, slot) => slot).filter((slot) => !taken.has(slot));
  for (const slot of free.slice(0, Math.max(0, wanted - held.length))) {
    const seed = new Parse.Object('RunSeed');
    // Drawn from the system's secure generator: nobody can tell the next one from the last.
    seed.set({ owner: user.id, seed: crypto.randomBytes(8).readBigUInt64BE().toString(), used: false, slot });
    seed.setACL(new Parse.ACL());
    try {
      await seed.save(null, { useMasterKey: true });
    } catch (err) {
      // Another call filled the slot a moment ago: its seed is among the ones read below.
      if (!err || err.code !== Parse.Error.DUPLICATE_VALUE) throw err;
    }
  }
  held = await unused();
  return held.slice(0, wanted).map((s) => ({ id: s.id, seed: s.get('seed') }));
});

// A run is public, as the board is; who ran it is the board's own business.
Parse.Cloud.afterFind('Run', hideOwners);
