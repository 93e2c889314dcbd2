'use strict';
// The one class the game uses. Anyone may read the board; only a signed-in installation may
// create its record, and each record's ACL (set by the cloud code) lets only its owner change it.
// Nobody but the master key deletes records or adds fields.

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

// The classes Parse Server brings that the game does not use, closed to clients: by default anyone
// may create installations with fields of any size, add fields to sessions or create roles. Users
// stay open to creation only, for the anonymous sign-in (the cloud code refuses any other kind).
const closed = { find: {}, count: {}, get: {}, create: {}, update: {}, delete: {}, addField: {} };
const SystemSchemas = [
  { className: '_Installation', classLevelPermissions: closed },
  { className: '_Role', classLevelPermissions: closed },
  { className: '_User', classLevelPermissions: { ...closed, create: { '*': true } } },
];

module.exports = { HighScoreSchema, RunSchema, RunSeedSchema, SystemSchemas };
