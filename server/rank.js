'use strict';
// The game's own-rank request, `GET /classes/HighScore?where={"Score":{"$gt":x}}&count=1&limit=0`,
// answered from the score counts that migrate.sql keeps, in the same form Parse Server
// answers it: {"results":[],"count":N}. Parse Server would count the records themselves (a walk
// over every record above x, each checked for public read): 0.7 s for the last of 10^7 players.
// Any other request, or one with the master key or a session, goes on to Parse Server unchanged.

const express = require('express');

// The count when the request is exactly the own-rank count, else undefined.
function rankQuery(req) {
  if (req.method !== 'GET' || req.path !== '/classes/HighScore') return undefined;
  const q = req.query;
  const names = Object.keys(q).sort().join(',');
  if (names !== 'count,limit,where' || q.count !== '1' || q.limit !== '0' || typeof q.where !== 'string') return undefined;
  let where;
  try {
    where = JSON.parse(q.where);
  } catch {
    return undefined;
  }
  if (!where || typeof where !== 'object' || Object.keys(where).join() !== 'Score') return undefined;
  const condition = where.Score;
  if (!condition || typeof condition !== 'object' || Object.keys(condition).join() !== '$gt') return undefined;
  const bound = condition.$gt;
  return typeof bound === 'number' && Number.isFinite(bound) ? bound : undefined;
}

function rank({ pool, appId, clientKey }) {
  const router = express.Router();
  router.use(async (req, res, next) => {
    const bound = rankQuery(req);
    if (bound === undefined) return next();
    // Parse Server's own checks for this request: its keys, and no session or master key to weigh.
    if (req.get('X-Parse-Application-Id') !== appId || req.get('X-Parse-Client-Key') !== clientKey) return next();
    if (req.get('X-Parse-Session-Token') || req.get('X-Parse-Master-Key')) return next();
    try {
      const { rows } = await pool.query(
        'SELECT highscore_count_above($1) AS count',
        [bound],
      );
      // Said in a header, so that a test and an operator can tell which way a count came.
      res.set('X-Plimbo-Count', 'per-score');
      return res.json({ results: [], count: Number(rows[0].count) });
    } catch (err) {
      // The counts unavailable (a migration under way): Parse Server still knows the answer.
      return next();
    }
  });
  return router;
}

module.exports = { rank, rankQuery };
