// The ranking server's database killed under a running Parse Server: health says so, and
// server/start.sh brings the database back with every acknowledged save. A server of its own (the
// fixture script, in a folder of this test's), since the kill would take down any test beside it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const fixture = path.join(here, 'server_fixture.sh');
const startScript = path.join(here, '..', '..', 'server', 'start.sh');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'plimbo-recover-'));
let endpoint;
let dataDir;

before(async () => {
  await promisify(execFile)('bash', [fixture, 'start', dir], { timeout: 120_000 });
  endpoint = JSON.parse(fs.readFileSync(path.join(dir, 'endpoint.json'), 'utf8'));
  dataDir = fs.readFileSync(path.join(dir, 'data.path'), 'utf8').trim();
});
after(async () => {
  await promisify(execFile)('bash', [fixture, 'stop', dir], { timeout: 60_000 }).catch(() => {});
  fs.rmSync(dir, { recursive: true, force: true });
});

async function call(method, route, { body, session } = {}) {
  const headers = { 'X-Parse-Application-Id': endpoint.appId, 'X-Parse-Client-Key': endpoint.clientKey };
  if (session) headers['X-Parse-Session-Token'] = session;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  try {
    const res = await fetch(endpoint.url + route, { method, headers, body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(10_000) });
    const text = await res.text();
    let json = null;
    try {
      json = JSON.parse(text);
    } catch {}
    return { status: res.status, json, text };
  } catch (err) {
    return { status: 0, json: null, text: String(err) };
  }
}

async function until(what, check, ms = 15_000) {
  const end = Date.now() + ms;
  for (;;) {
    const seen = await check();
    if (seen.ok) return seen;
    if (Date.now() > end) throw new Error(`${what}: still ${seen.said} after ${ms} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('a killed PostgreSQL makes health fail, and start.sh recovers it with every acknowledged save', async () => {
  // One record a player: twenty players.
  const signUp = async () => {
    const signed = await call('POST', '/users', { body: { authData: { anonymous: { id: crypto.randomUUID() } } } });
    assert.equal(signed.status, 201, signed.text);
    return signed.json.sessionToken;
  };
  const saved = [];
  for (let i = 0; i < 20; ++i) {
    const made = await call('POST', '/classes/HighScore', { body: { Name: `kept${i}`, Score: 0 }, session: await signUp() });
    assert.equal(made.status, 201, made.text);
    saved.push(made.json.objectId);
  }
  assert.equal((await call('GET', '/health')).status, 200);

  const cluster = fs.readFileSync(path.join(dataDir, 'pg.dir'), 'utf8').trim();
  const postmaster = Number(fs.readFileSync(path.join(cluster, 'postmaster.pid'), 'utf8').split('\n')[0]);
  process.kill(postmaster, 'SIGKILL');

  await until('health with the database down', async () => {
    const h = await call('GET', '/health');
    return { ok: h.status !== 200, said: `${h.status} ${h.text}` };
  });
  const down = await call('GET', '/classes/HighScore?order=-Score&limit=30');
  assert.notEqual(down.status, 200, 'a board read with the database down');

  const { stdout } = await promisify(execFile)('bash', [startScript], {
    timeout: 120_000, env: { ...process.env, PLIMBO_SERVER_DATA: dataDir },
  });
  assert.match(stdout, /PostgreSQL recovered/);

  await until('health after start.sh', async () => {
    const h = await call('GET', '/health');
    return { ok: h.status === 200, said: `${h.status} ${h.text}` };
  });
  const board = await until('a board read after start.sh', async () => {
    const r = await call('GET', '/classes/HighScore?order=-Score&limit=30');
    return { ok: r.status === 200, said: `${r.status} ${r.text}`, r };
  });
  assert.ok(Array.isArray(board.r.json.results));
  for (const id of saved) {
    const r = await call('GET', `/classes/HighScore/${id}`);
    assert.equal(r.status, 200, `the acknowledged save ${id}: ${r.text}`);
  }
  // And a save goes through again.
  const again = await call('POST', '/classes/HighScore', { body: { Name: 'after', Score: 0 }, session: await signUp() });
  assert.equal(again.status, 201, again.text);
});
