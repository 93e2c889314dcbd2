'use strict';
// The game's own-rank requests, answered from PostgreSQL in the same form Parse Server answers
// them: {"results":[],"count":N}.
//   GET /classes/HighScore?where={"Score":{"$gt":x}}&count=1&limit=0, from the score counts that
//   migrate.sql keeps. Parse Server would count the records themselves (a walk over every record
//   above x, each checked for public read): 0.7 s for the last of 10^7 players.
//   GET /classes/DailyScore?where={"day":"D","Score":{"$gt":x}}&count=1&limit=0, as a count over
//   the range of the index on (day, "Score"): one day's board holds only that day's players.
// Any other request, or one with the master key or a session, goes on to Parse Server unchanged.

const express = require('express');

// The request's `where` when it is exactly a count of the own rank (count=1, limit=0, nothing
// else), else undefined.
function countedWhere(req, route) {
  if (req.method !== 'GET' || req.path !== route) return undefined;
  const q = req.query;
  const names = Object.keys(q).sort().join(',');
  if (names !== 'count,limit,where' || q.count !== '1' || q.limit !== '0' || typeof q.where !== 'string') return undefined;
  let where;
  try {
    where = JSON.parse(q.where);
  } catch {
    return undefined;
  }
  return where && typeof where === 'object' && !Array.isArray(where) ? where : undefined;
}

// x of {"$gt": x}, a finite number, else undefined.
function above(condition) {
  if (!condition || typeof condition !== 'object' || Object.keys(condition).join() !== '$gt') return undefined;
  const bound = condition.$gt;
  return typeof bound === 'number' && Number.isFinite(bound) ? bound : undefined;
}

// The bound of the all-time own-rank count, else undefined.
function rankQuery(req) {
  const where = countedWhere(req, '/classes/HighScore');
  if (!where || Object.keys(where).join() !== 'Score') return undefined;
  return above(where.Score);
}

// {day, bound} of a day's own-rank count, else undefined. The day as the game sends it, text
// compared for equality ("D" or {"$eq":"D"}); whatever the text, it goes to the database as a
// bound value.
function dailyRankQuery(req) {
  const where = countedWhere(req, '/classes/DailyScore');
  if (!where || Object.keys(where).sort().join() !== 'Score,day') return undefined;
  let day = where.day;
  if (day && typeof day === 'object' && !Array.isArray(day) && Object.keys(day).join() === '$eq') day = day.$eq;
  if (typeof day !== 'string') return undefined;
  const bound = above(where.Score);
  return bound === undefined ? undefined : { day, bound };
}

// The count's SQL and its values for a request, else null.
function counted(req) {
  const bound = rankQuery(req);
  if (bound !== undefined) return { how: 'per-score', sql: 'SELECT highscore_count_above($1) AS count', values: [bound] };
  const daily = dailyRankQuery(req);
  if (daily) {
    return {
      how: 'per-day',
      sql: `SELECT count(*) AS count FROM "DailyScore"
            WHERE day = $1 AND "Score" > $2 AND (_rperm IS NULL OR '*' = ANY (_rperm))`,
      values: [daily.day, daily.bound],
    };
  }
  return null;
}

function rank({ pool, appId, clientKey }) {
  const router = express.Router();
  router.use(async (req, res, next) => {
    const count = counted(req);
    if (!count) return next();
    // Parse Server's own checks for this request: its keys, and no session or master key to weigh.
    if (req.get('X-Parse-Application-Id') !== appId || req.get('X-Parse-Client-Key') !== clientKey) return next();
    if (req.get('X-Parse-Session-Token') || req.get('X-Parse-Master-Key')) return next();
    try {
      const { rows } = await pool.query(count.sql, count.values);
      // Said in a header, so that a test and an operator can tell which way a count came.
      res.set('X-Plimbo-Count', count.how);
      return res.json({ results: [], count: Number(rows[0].count) });
    } catch (err) {
      // The counts unavailable (a migration under way): Parse Server still knows the answer.
      return next();
    }
  });
  return router;
}

module.exports = { rank, rankQuery, dailyRankQuery };
