'use strict';
// What a client may not ask of the board, refused before Parse Server sees it: a query naming the
// fields that hold access rights (a count on `_wperm` would tell who owns a record), an explain or
// an index hint, and queries nested deeper than any the game makes. The master key is exempt.

const express = require('express');

// `_rperm`, `_wperm`, `_hashed_password` and the like, the ACL and the owner; `__type` and `__op` are the
// REST encoding's own and pass.
const INTERNAL = /^(_[^_]|ACL$|owner$)/;
const MAX_DEPTH = 8;
// The comparisons a board and a rank need. Patterns ($regex), text search, sub-queries and the
// rest are refused: each can cost the database far more than any answer is worth.
const OPERATORS = new Set(['$gt', '$gte', '$lt', '$lte', '$eq', '$ne', '$in', '$nin', '$exists', '$or', '$and']);
const QUERY_FIELDS = ['where', 'order', 'keys', 'excludeKeys', 'include'];
const REFUSED_OPTIONS = ['explain', 'hint'];

function invalid(res, message) {
  res.status(400).json({ code: 102, error: message });
}

// The first field name in a comma list (`order`, `keys`, ...) that a client may not name, or null.
function refusedInList(list) {
  for (const part of String(list).split(',')) {
    const name = part.trim().replace(/^-/, '').split('.')[0];
    if (INTERNAL.test(name)) return `the field ${name} cannot be queried`;
  }
  return null;
}

// The first key in a `where` a client may not name, or null. Only keys are names: the values
// compared against them are never checked.
function refusedInWhere(value, depth) {
  if (depth > MAX_DEPTH) return 'the query is nested too deeply';
  if (!value || typeof value !== 'object') return null;
  for (const [key, item] of Array.isArray(value) ? value.entries() : Object.entries(value)) {
    if (!Array.isArray(value) && INTERNAL.test(key)) return `the field ${key} cannot be queried`;
    if (!Array.isArray(value) && key.startsWith('$') && !OPERATORS.has(key)) return `${key} is not available`;
    const found = refusedInWhere(item, depth + 1);
    if (found) return found;
  }
  return null;
}

function parsed(value) {
  if (typeof value !== 'string') return value;
  try {
    return JSON.parse(value);
  } catch {
    return value;
  }
}

// The reason a read's options are refused, or null. `options` holds the query string's or the
// body's fields, as Parse Server would read them.
function refusedRead(options) {
  for (const name of REFUSED_OPTIONS) {
    if (options[name] !== undefined) return `${name} is not available`;
  }
  for (const name of QUERY_FIELDS) {
    if (options[name] === undefined) continue;
    const found = name === 'where' ? refusedInWhere(parsed(options[name]), 0) : refusedInList(options[name]);
    if (found) return found;
  }
  return null;
}

// What a client may reach at all: the anonymous sign-in, the boards' classes (all-time and each
// day's), one run of them by its id, the seeds for runs to come, the day's course, a batch of
// those and the health check. Every other route (installations, sessions, roles, schemas, other
// functions, files, push, config) is closed at the door, whatever its class-level permissions say.
const OPEN = [
  ['POST', /^\/users\/?$/],
  ['GET', /^\/classes\/(HighScore|DailyScore)(\/[A-Za-z0-9]+)?\/?$/],
  ['GET', /^\/classes\/Run\/[A-Za-z0-9]+\/?$/],
  ['POST', /^\/functions\/(issueSeeds|dailyCourse)\/?$/],
  ['POST', /^\/classes\/(HighScore|DailyScore)\/?$/],
  ['PUT', /^\/classes\/(HighScore|DailyScore)\/[A-Za-z0-9]+\/?$/],
  ['POST', /^\/batch\/?$/],
  ['GET', /^\/health\/?$/],
];

function open(method, route) {
  return OPEN.some(([m, pattern]) => m === method && pattern.test(route));
}

// The reason a write of a board record is refused, or null: its fields are set to plain values
// only. An operation (`__op`) would act on the stored value behind the cloud code's checks, and
// one that does not fit the field (an Add on a number) fails deep inside Parse Server as a 500.
function refusedWrite(route, method, body) {
  if (!/^(\/parse)?\/classes\/(HighScore|DailyScore)(\/|$)/.test(route) || !['POST', 'PUT'].includes(method)) return null;
  if (!body || typeof body !== 'object') return null;
  for (const field of ['Score', 'Name', 'proof', 'run', 'day']) {
    const value = body[field];
    if (value !== null && typeof value === 'object') return `${field} may only be set to a value`;
  }
  return null;
}

// Requests per client address and minute: sign-ups, and writes (creates, updates, batches). A
// fixed window is enough to stop one address from making users or saves by the thousand; counted
// per process, so N processes behind the balancer let N times as many through.
function limiter({ signUpsPerMinute, writesPerMinute }) {
  const windowMs = 60_000;
  let windowStart = Date.now();
  let counts = new Map();
  return (req) => {
    const now = Date.now();
    if (now - windowStart >= windowMs) {
      windowStart = now;
      counts = new Map();
    }
    const signUp = req.method === 'POST' && /^\/users\/?$/.test(req.path);
    const write = !signUp && ['POST', 'PUT', 'DELETE'].includes(req.method) &&
      (req.path.startsWith('/classes/') || req.path.startsWith('/functions/') || req.path === '/batch') &&
      !(req.body && req.body._method === 'GET');
    if (!signUp && !write) return null;
    const key = `${signUp ? 's' : 'w'} ${req.ip}`;
    const n = (counts.get(key) || 0) + 1;
    counts.set(key, n);
    const limit = signUp ? signUpsPerMinute : writesPerMinute;
    if (n <= limit) return null;
    return signUp ? `more than ${limit} sign-ups a minute from one address` : `more than ${limit} writes a minute from one address`;
  };
}

function guard(masterKey, limits = { signUpsPerMinute: 30, writesPerMinute: 300 }) {
  const limited = limiter(limits);
  const router = express.Router();
  router.use(express.json({ type: () => true, limit: '256kb', strict: false }));
  router.use((req, res, next) => {
    if (req.get('X-Parse-Master-Key') === masterKey) return next();
    // Parse Server takes a POST's `_method` for the request's method: so does the door.
    const method = req.body && typeof req.body._method === 'string' ? req.body._method.toUpperCase() : req.method;
    if (!open(method, req.path)) return res.status(403).json({ code: 119, error: 'this route is not open to clients' });
    const tooMany = limited(req);
    if (tooMany) return res.status(429).json({ code: 155, error: tooMany });
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    if (req.path.startsWith('/classes/') || req.path.startsWith('/users') || req.path.startsWith('/aggregate/')) {
      const reason = refusedRead({ ...req.query, ...(body._method === 'GET' || req.method === 'GET' ? body : {}) });
      if (reason) return invalid(res, reason);
    }
    const written = body._method || req.method;
    const reason = refusedWrite(req.path, written, body);
    if (reason) return invalid(res, reason);
    if (req.path === '/batch' && Array.isArray(body.requests)) {
      for (const request of body.requests) {
        if (!request || typeof request !== 'object') continue;
        const route = String(request.path || '').replace(/^\/parse(?=\/)/, '');
        if (!open(String(request.method), route) || route.startsWith('/batch')) {
          return res.status(403).json({ code: 119, error: 'a request in the batch is not open to clients' });
        }
        const found = refusedRead(request.body || {}) || refusedWrite(String(request.path), request.method, request.body);
        if (found) return invalid(res, found);
      }
    }
    return next();
  });
  // A body that is no JSON, or too large: one short answer, never a stack trace.
  router.use((err, req, res, next) => {
    if (!err) return next();
    const status = err.status && err.status >= 400 && err.status < 500 ? err.status : 400;
    return res.status(status).json({ code: 107, error: status === 413 ? 'the request is too large' : 'the request is not valid JSON' });
  });
  return router;
}

// The origins the game's page may be served from, from a comma-separated setting: each one exactly
// as a browser names it in its Origin header, "scheme://host[:port]" (no path, no default port).
// Throws on anything else, "*" included: every site's pages could then use a visitor's browser to
// sign up and write, and a deployment that serves its page names it.
function pageOrigins(text) {
  const origins = [];
  for (const part of String(text || '').split(',')) {
    const item = part.trim();
    if (!item) continue;
    if (item.includes('*')) throw new Error(`"${item}": name the page's origin itself, never a wildcard`);
    let url = null;
    try {
      url = new URL(item);
    } catch {}
    if (!url || !['http:', 'https:'].includes(url.protocol) || url.origin !== item) {
      throw new Error(`"${item}" is not an origin as a browser sends it (scheme://host[:port], lower case, no path)`);
    }
    origins.push(item);
  }
  return origins;
}

// What the game's client sends of its own, which a cross-origin page may send only once the
// server has said so in its answer to the browser's preflight.
const CLIENT_HEADERS = 'X-Parse-Application-Id, X-Parse-Client-Key, X-Parse-Session-Token, Content-Type';
const CLIENT_METHODS = 'GET, POST, PUT';
// How long a browser may keep a preflight's answer: one preflight per route a few times an hour.
const PREFLIGHT_SECONDS = 600;

// Cross-origin answers for the page's origins and no other, in front of everything on the mount:
// the guard's and the rank counts' own answers need them as much as Parse Server's, which sets its
// own (its allowOrigin would answer a foreign origin with the first allowed one, and '*' when
// unset). So whatever was set on the way, an answer leaves with this policy's headers alone.
// A preflight from a page's origin is answered here, before the guard (which opens no OPTIONS);
// one from another origin gets a 403 without any; other requests from another origin go on (a
// program sends what it likes) and their answers carry nothing a browser would show that page.
function crossOrigin(origins) {
  const allowed = new Set(origins);
  return (req, res, next) => {
    const origin = req.get('Origin');
    const ours = origin !== undefined && allowed.has(origin);
    const preflight = req.method === 'OPTIONS' && origin !== undefined && req.get('Access-Control-Request-Method') !== undefined;
    const policy = {};
    if (ours) policy['Access-Control-Allow-Origin'] = origin;
    if (ours && preflight) {
      policy['Access-Control-Allow-Methods'] = CLIENT_METHODS;
      policy['Access-Control-Allow-Headers'] = CLIENT_HEADERS;
      policy['Access-Control-Max-Age'] = String(PREFLIGHT_SECONDS);
    }
    const writeHead = res.writeHead;
    res.writeHead = function (...args) {
      for (const name of res.getHeaderNames()) if (name.startsWith('access-control-')) res.removeHeader(name);
      for (const [name, value] of Object.entries(policy)) res.setHeader(name, value);
      return writeHead.apply(this, args);
    };
    // Caches must keep one answer per origin.
    res.vary('Origin');
    if (preflight) return res.status(ours ? 204 : 403).end();
    return next();
  };
}

module.exports = { guard, refusedRead, refusedWrite, pageOrigins, crossOrigin };
