'use strict';
// The server's "now", which decides the day's course and which day's board is open. Tests move it
// across midnight by writing a file (PLIMBO_CLOCK_FILE); a server without the setting, or with an
// empty file, runs on the real clock.

const fs = require('fs');

// An ISO-8601 time or epoch milliseconds, else NaN.
function parseTime(text) {
  if (/^-?\d+$/.test(text)) return Number(text);
  if (!/^\d{4}-\d{2}-\d{2}/.test(text)) return NaN;
  return Date.parse(text);
}

function clock(file = process.env.PLIMBO_CLOCK_FILE, warn = (line) => console.error(line)) {
  // Read at each use, so that a test's change holds from its next request on; a file that does
  // not read is said once, not on every request of a busy server.
  let warned = false;
  const fallBack = (why) => {
    if (!warned) warn(`warning: PLIMBO_CLOCK_FILE ${file}: ${why}; the real clock is used`);
    warned = true;
    return Date.now();
  };
  return {
    now() {
      if (!file) return Date.now();
      let text;
      try {
        text = fs.readFileSync(file, 'utf8').trim();
      } catch (err) {
        return fallBack(err.code === 'ENOENT' ? 'no such file' : `cannot be read (${err.code || err.message})`);
      }
      if (text === '') return Date.now();
      const ms = parseTime(text);
      return Number.isFinite(ms) ? ms : fallBack(`"${text.slice(0, 40)}" is no time`);
    },
  };
}

const DAY_MS = 86_400_000;

// The UTC day of a time, as "YYYY-MM-DD".
function dayOf(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

// Whole seconds until the next 00:00 UTC: at least 1, and 86400 at midnight itself.
function secondsLeft(ms) {
  const next = (Math.floor(ms / DAY_MS) + 1) * DAY_MS;
  return Math.max(1, Math.ceil((next - ms) / 1000));
}

// A day as the board names it: "YYYY-MM-DD", and a date that exists.
function isDay(text) {
  if (typeof text !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(text)) return false;
  const ms = Date.parse(`${text}T00:00:00Z`);
  return Number.isFinite(ms) && dayOf(ms) === text;
}

module.exports = { clock, dayOf, secondsLeft, isDay, parseTime };
