'use strict';
// The board's classes: HighScore for all time, DailyScore for each day. Anyone may read a board;
// only a signed-in installation may create its record, and each record's ACL (set by the cloud
// code) lets only its owner change it. Nobody but the master key deletes records or adds fields.

const HighScoreSchema = {
  className: 'HighScore',
  fields: {
    Name: { type: 'String' },
    Score: { type: 'Number' },
    // The user the record belongs to, set by the cloud code alone; one record per user
    // (migrate.sql's unique index).
    owner: { type: 'String' },
    // The objectId of the Run that proved the score, set by the cloud code alone.
    run: { type: 'String' },
    // When the record reached its Score, set by the cloud code alone: the earlier ranks higher.
    scoredAt: { type: 'Date' },
  },
  // The board sorts by Score and the own rank counts Score > x: both are range scans of this index.
  indexes: {
    score_idx: { Score: 1 },
  },
  classLevelPermissions: {
    find: { '*': true },
    count: { '*': true },
    get: { '*': true },
    create: { requiresAuthentication: true },
    update: { requiresAuthentication: true },
    delete: {},
    addField: {},
    // Nobody but the master key learns who owns a record.
    protectedFields: { '*': ['owner'] },
  },
};

// Each day's board: one record per user and day (migrate.sql's unique index), made and raised
// only on its day, with the same rights as the all-time board's.
const DailyScoreSchema = {
  className: 'DailyScore',
  fields: {
    // The UTC day as "YYYY-MM-DD", by the server's clock.
    day: { type: 'String' },
    Name: { type: 'String' },
    Score: { type: 'Number' },
    owner: { type: 'String' },
    run: { type: 'String' },
    scoredAt: { type: 'Date' },
  },
  // A day's board, its own rank and the next score up are range scans within one day.
  indexes: {
    day_score_idx: { day: 1, Score: 1 },
  },
  classLevelPermissions: structuredClone(HighScoreSchema.classLevelPermissions),
};

// The run behind each proven score: its proof, which anyone may fetch by id and watch, and what
// the server's verifier made of it. Written by the cloud code alone (with the master key); its ACL
// gives write to its owner, whose record links to it.
const RunSchema = {
  className: 'Run',
  fields: {
    proof: { type: 'String' },
    owner: { type: 'String' },
    seedId: { type: 'String' },
    Score: { type: 'Number' },
    maxHeight: { type: 'Number' },
    gameOverStep: { type: 'Number' },
    simulation: { type: 'String' },
    // A run on a day's course: its day, and its heights step by step (a JSON array as text) that a
    // ghost of it is drawn from.
    day: { type: 'String' },
    track: { type: 'String' },
  },
  classLevelPermissions: {
    find: {},
    count: {},
    get: { '*': true },
    create: {},
    update: {},
    delete: {},
    addField: {},
    protectedFields: { '*': ['owner', 'seedId'] },
  },
};

// Seeds issued for runs to come; nobody but the cloud code reads or writes them.
const RunSeedSchema = {
  className: 'RunSeed',
  fields: {
    owner: { type: 'String' },
    seed: { type: 'String' },
    used: { type: 'Boolean' },
    // Which of the user's five places for unused seeds it holds (migrate.sql's unique index).
    slot: { type: 'Number' },
  },
  indexes: { owner_idx: { owner: 1 } },
  classLevelPermissions: { find: {}, count: {}, get: {}, create: {}, update: {}, delete: {}, addField: {} },
};

// Each day's seed, drawn at the day's first request; nobody but the cloud code reads it, and a
// client learns it from the function dailyCourse alone, once its day has begun.
const DailySeedSchema = {
  className: 'DailySeed',
  fields: {
    day: { type: 'String' },
    seed: { type: 'String' },
  },
  classLevelPermissions: { find: {}, count: {}, get: {}, create: {}, update: {}, delete: {}, addField: {} },
};

// The classes Parse Server brings that the game does not use, closed to clients: by default anyone
// may create installations with fields of any size, add fields to sessions or create roles. Users
// stay open to creation only, for the anonymous sign-in (the cloud code refuses any other kind).
const closed = { find: {}, count: {}, get: {}, create: {}, update: {}, delete: {}, addField: {} };
const SystemSchemas = [
  { className: '_Installation', classLevelPermissions: closed },
  { className: '_Role', classLevelPermissions: closed },
  { className: '_User', classLevelPermissions: { ...closed, create: { '*': true } } },
];

module.exports = { HighScoreSchema, DailyScoreSchema, RunSchema, RunSeedSchema, DailySeedSchema, SystemSchemas };
