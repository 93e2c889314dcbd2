'use strict';
// The one class the game uses. Anyone may read the board; only a signed-in installation may
// create its record, and each record's ACL (set by the cloud code) lets only its owner change it.
// Nobody but the master key deletes records or adds fields.

const HighScoreSchema = {
  className: 'HighScore',
  fields: {
    Name: { type: 'String' },
    Score: { type: 'Number' },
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
    protectedFields: { '*': [] },
  },
};

module.exports = { HighScoreSchema };
