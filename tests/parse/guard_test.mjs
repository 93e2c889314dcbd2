// The server's request guard on its own, in front of a stand-in for Parse Server: what it lets
// through, what it refuses, and how many requests one address may make.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { createRequire } from 'node:module';

const serverDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../server');
const require = createRequire(path.join(serverDir, 'index.js'));
const express = require('express');
const { guard, pageOrigins, crossOrigin } = require('./guard.js');

async function withGuard(limits, body) {
  const app = express();
  app.use('/parse', guard('master', limits));
  app.use('/parse', (req, res) => res.json({ passed: true }));
  const server = await new Promise((resolve) => {
    const s = app.listen(0, '127.0.0.1', () => resolve(s));
  });
  const base = `http://127.0.0.1:${server.address().port}/parse`;
  try {
    await body(async (method, route, { json, headers } = {}) => {
      const res = await fetch(base + route, {
        method,
        headers: { 'Content-Type': 'application/json', ...headers },
        body: json === undefined ? undefined : JSON.stringify(json),
      });
      return { status: res.status, json: await res.json() };
    });
  } finally {
    server.close();
  }
}

test('one address gets so many sign-ups and writes a minute, and reads and the master key are not counted', async () => {
  await withGuard({ signUpsPerMinute: 3, writesPerMinute: 5 }, async (send) => {
    for (let i = 0; i < 3; ++i) assert.equal((await send('POST', '/users', { json: {} })).status, 200);
    const fourth = await send('POST', '/users', { json: {} });
    assert.equal(fourth.status, 429);
    assert.equal(fourth.json.code, 155);
    for (let i = 0; i < 5; ++i) assert.equal((await send('PUT', '/classes/HighScore/x', { json: { Score: i } })).status, 200);
    assert.equal((await send('POST', '/classes/HighScore', { json: { Score: 1 } })).status, 429);
    assert.equal((await send('POST', '/batch', { json: { requests: [] } })).status, 429);
    // Reads, a query sent as a POST, and the master key go on.
    assert.equal((await send('GET', '/classes/HighScore')).status, 200);
    assert.equal((await send('POST', '/classes/HighScore', { json: { _method: 'GET' } })).status, 200);
    assert.equal((await send('PUT', '/classes/HighScore/x', { json: { Score: 9 }, headers: { 'X-Parse-Master-Key': 'master' } })).status, 200);
    // Another client, as the balancer forwards it.
    const other = await send('POST', '/users', { json: {}, headers: { 'X-Forwarded-For': '10.0.0.7' } });
    assert.equal(other.status, 429, 'without trust in the balancer, its forwarded address means nothing');
  });
});

test('only the sign-in, the board and batches of those are open to a client', async () => {
  await withGuard({ signUpsPerMinute: 100, writesPerMinute: 100 }, async (send) => {
    const cases = [
      ['POST', '/installations', {}, 403], ['GET', '/sessions/me', undefined, 403], ['PUT', '/sessions/me', { a: 1 }, 403],
      ['POST', '/roles', {}, 403], ['GET', '/schemas', undefined, 403], ['POST', '/functions/anything', {}, 403],
      ['DELETE', '/classes/HighScore/abc', undefined, 403], ['POST', '/classes/Other', {}, 403], ['GET', '/users', undefined, 403],
      ['GET', '/users/me', undefined, 403], ['GET', '/config', undefined, 403],
      ['POST', '/batch', { requests: [{ method: 'DELETE', path: '/parse/classes/HighScore/abc' }] }, 403],
      ['POST', '/batch', { requests: [{ method: 'POST', path: '/parse/batch', body: { requests: [] } }] }, 403],
      ['POST', '/users', {}, 200], ['GET', '/classes/HighScore/abc', undefined, 200], ['GET', '/health', undefined, 200],
      ['POST', '/batch', { requests: [{ method: 'PUT', path: '/parse/classes/HighScore/abc', body: { Score: 3 } }] }, 200],
      ['POST', '/users', { _method: 'GET' }, 403], ['POST', '/classes/HighScore/abc', { _method: 'DELETE' }, 403],
      ['POST', '/classes/HighScore', { _method: 'GET', where: { Score: { $gt: 1 } } }, 200],
      // The day's course and its board, as open as the all-time board; its seeds not at all.
      ['POST', '/functions/dailyCourse', {}, 200], ['GET', '/classes/DailyScore', undefined, 200],
      ['GET', '/classes/DailyScore/abc', undefined, 200], ['POST', '/classes/DailyScore', { day: '2026-12-26', Score: 0 }, 200],
      ['PUT', '/classes/DailyScore/abc', { Score: 3 }, 200], ['DELETE', '/classes/DailyScore/abc', undefined, 403],
      ['POST', '/batch', { requests: [{ method: 'PUT', path: '/parse/classes/DailyScore/abc', body: { Score: 3 } }] }, 200],
      ['GET', '/classes/DailySeed', undefined, 403], ['POST', '/classes/DailySeed', {}, 403], ['GET', '/classes/Run', undefined, 403],
      ['POST', '/batch', { requests: [{ method: 'GET', path: '/parse/classes/DailySeed' }] }, 403],
      ['POST', '/functions/dailyCourse/x', {}, 403],
    ];
    for (const [method, route, json, status] of cases) {
      const r = await send(method, route, { json });
      assert.equal(r.status, status, `${method} ${route}: ${JSON.stringify(r.json)}`);
    }
    const master = await send('GET', '/schemas', { headers: { 'X-Parse-Master-Key': 'master' } });
    assert.equal(master.status, 200, 'the master key goes everywhere');
  });
});

test('a client may not name the access fields, explain, hint or use an operation on the board', async () => {
  await withGuard({ signUpsPerMinute: 100, writesPerMinute: 100 }, async (send) => {
    const q = (o) => '/classes/HighScore?' + new URLSearchParams(o).toString();
    const d = (o) => '/classes/DailyScore?' + new URLSearchParams(o).toString();
    const cases = [
      ['GET', q({ where: JSON.stringify({ Name: '_looks_internal' }) }), undefined, 200],
      ['GET', q({ where: JSON.stringify({ Score: { $in: [1, 2] } }), order: '-Score', keys: 'Name,Score' }), undefined, 200],
      ['GET', q({ where: JSON.stringify({ owner: 'u1' }) }), undefined, 400],
      ['GET', q({ where: JSON.stringify({ $and: [{ _wperm: 'x' }] }) }), undefined, 400],
      ['GET', q({ order: 'Score,-_rperm' }), undefined, 400],
      ['GET', q({ explain: 'true' }), undefined, 400],
      ['GET', q({ where: JSON.stringify({ Name: { $regex: '^(a+)+$' } }) }), undefined, 400],
      ['GET', q({ where: JSON.stringify({ Name: { $inQuery: { where: {}, className: '_User' } } }) }), undefined, 400],
      ['GET', q({ where: JSON.stringify({ $or: [{ Score: { $gte: 1 } }, { Name: { $exists: true } }] }) }), undefined, 200],
      ['POST', '/classes/HighScore', { _method: 'GET', where: { ACL: 1 } }, 400],
      ['PUT', '/classes/HighScore/x', { Score: { __op: 'Increment', amount: 1 } }, 400],
      ['PUT', '/classes/HighScore/x', { Name: ['a'] }, 400],
      ['PUT', '/classes/HighScore/x', { Score: 12, Name: 'plain' }, 200],
      ['POST', '/batch', { requests: [{ method: 'PUT', path: '/parse/classes/HighScore/x', body: { Score: { __op: 'Add', objects: [1] } } }] }, 400],
      // The day's board: its day compared as the game compares it, and the same refusals.
      ['GET', d({ where: JSON.stringify({ day: '2026-12-26', Score: { $gt: 3 } }), count: '1', limit: '0' }), undefined, 200],
      ['GET', d({ where: JSON.stringify({ day: { $eq: '2026-12-26' } }), order: '-Score', limit: '30' }), undefined, 200],
      ['GET', d({ where: JSON.stringify({ day: '2026-12-26', owner: 'u1' }) }), undefined, 400],
      ['GET', d({ where: JSON.stringify({ day: { $regex: '^2026' } }) }), undefined, 400],
      ['GET', d({ order: '-_wperm' }), undefined, 400],
      ['PUT', '/classes/DailyScore/x', { day: { __op: 'Delete' } }, 400],
      ['POST', '/classes/DailyScore', { day: '2026-12-26', Score: { __op: 'Increment', amount: 1 } }, 400],
      ['POST', '/batch', { requests: [{ method: 'POST', path: '/parse/classes/DailyScore', body: { day: ['2026-12-26'] } }] }, 400],
    ];
    for (const [method, route, json, status] of cases) {
      const r = await send(method, route, { json });
      assert.equal(r.status, status, `${method} ${route} ${JSON.stringify(json)}: ${JSON.stringify(r.json)}`);
    }
  });
});

// The page's origin, in front of the guard and of a stand-in that answers as Parse Server does
// when it is given a list of origins: with the first of them, whoever asks.
test('cross-origin answers go to the page\'s origins only, the guard\'s refusals included', async () => {
  const page = 'http://127.0.0.1:8123';
  const app = express();
  app.use('/parse', crossOrigin([page, 'https://play.example']));
  app.use('/parse', guard('master', { signUpsPerMinute: 100, writesPerMinute: 100 }));
  app.use('/parse', (req, res) => res.set('Access-Control-Allow-Origin', page).json({ passed: true }));
  const server = await new Promise((resolve) => {
    const s = app.listen(0, '127.0.0.1', () => resolve(s));
  });
  const base = `http://127.0.0.1:${server.address().port}/parse`;
  const preflight = (origin) => ({
    method: 'OPTIONS',
    headers: { Origin: origin, 'Access-Control-Request-Method': 'PUT',
      'Access-Control-Request-Headers': 'x-parse-application-id,x-parse-client-key,x-parse-session-token,content-type' },
  });
  const cases = [
    // [what, route, request, status, the Access-Control-Allow-Origin expected (null: none)]
    ['a preflight from the page', '/classes/HighScore/x', preflight(page), 204, page],
    ['a preflight from the second origin', '/classes/HighScore/x', preflight('https://play.example'), 204, 'https://play.example'],
    ['a preflight from another site', '/classes/HighScore/x', preflight('https://elsewhere.example'), 403, null],
    ['a preflight from the page on another port', '/classes/HighScore/x', preflight('http://127.0.0.1:8124'), 403, null],
    ['a read from the page', '/classes/HighScore', { headers: { Origin: page } }, 200, page],
    ['a read from another site', '/classes/HighScore', { headers: { Origin: 'https://elsewhere.example' } }, 200, null],
    ['a read from a program', '/classes/HighScore', {}, 200, null],
    ['a closed route from the page', '/schemas', { headers: { Origin: page } }, 403, page],
  ];
  try {
    for (const [what, route, init, status, allowed] of cases) {
      const res = await fetch(base + route, init);
      assert.equal(res.status, status, what);
      assert.equal(res.headers.get('access-control-allow-origin'), allowed, what);
      assert.match(res.headers.get('vary') || '', /Origin/, what);
      if (status === 204) {
        const headers = res.headers.get('access-control-allow-headers').toLowerCase();
        for (const h of ['x-parse-application-id', 'x-parse-client-key', 'x-parse-session-token', 'content-type']) {
          assert.ok(headers.includes(h), `${what}: ${h} in ${headers}`);
        }
        assert.match(res.headers.get('access-control-allow-methods'), /PUT/, what);
      }
    }
  } finally {
    server.close();
  }
});

test('the page origins setting takes exact origins and refuses a wildcard', () => {
  assert.deepEqual(pageOrigins(' http://127.0.0.1:8000, https://play.example ,'), ['http://127.0.0.1:8000', 'https://play.example']);
  assert.deepEqual(pageOrigins(''), []);
  assert.deepEqual(pageOrigins(undefined), []);
  for (const bad of ['*', 'https://*.example', 'http://127.0.0.1:8000/', 'https://play.example/game', 'ftp://files.example',
    'play.example', 'http://Play.example', 'http://localhost:80']) {
    assert.throws(() => pageOrigins(bad), /origin|wildcard/, bad);
  }
});
