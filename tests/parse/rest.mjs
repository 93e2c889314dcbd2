// The ranking server of the CTest fixture over its REST API, for the tests written in JavaScript.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

const endpointFile = process.env.PLIMBO_TEST_PARSE_ENDPOINT;
if (!endpointFile) throw new Error('PLIMBO_TEST_PARSE_ENDPOINT is not set: run this test through ctest');
export const endpoint = JSON.parse(fs.readFileSync(endpointFile, 'utf8'));
const dataDir = fs.readFileSync(path.join(path.dirname(endpointFile), 'data.path'), 'utf8').trim();
const masterKey = fs.readFileSync(path.join(dataDir, 'master.key'), 'utf8').trim();

export async function call(method, route, { body, session, master, raw } = {}) {
  const headers = { 'X-Parse-Application-Id': endpoint.appId, 'X-Parse-Client-Key': endpoint.clientKey };
  if (session) headers['X-Parse-Session-Token'] = session;
  if (master) headers['X-Parse-Master-Key'] = masterKey;
  if (body !== undefined || raw !== undefined) headers['Content-Type'] = 'application/json';
  const res = await fetch(endpoint.url + route, {
    method,
    headers,
    body: raw !== undefined ? raw : body !== undefined ? JSON.stringify(body) : undefined,
  });
  const text = await res.text();
  let json = null;
  try {
    json = JSON.parse(text);
  } catch {}
  return { status: res.status, json, text, headers: res.headers };
}

export async function signUp() {
  const r = await call('POST', '/users', { body: { authData: { anonymous: { id: crypto.randomUUID() } } } });
  assert.equal(r.status, 201, r.text);
  return { id: r.json.objectId, session: r.json.sessionToken };
}

// A score set as only the board's operator may without a run: for the tests of every rule but the
// proofs themselves (proof_test.mjs), which a user's own higher score would have to pass.
export async function raise(id, score) {
  const r = await call('PUT', `/classes/HighScore/${id}`, { body: { Score: score }, master: true });
  assert.equal(r.status, 200, r.text);
}

// The user's own record, made by the user at 0 and raised to `score` by the operator.
export async function createRecord(user, name, score) {
  const r = await call('POST', '/classes/HighScore', { body: { Name: name, Score: 0 }, session: user.session });
  assert.equal(r.status, 201, r.text);
  if (score > 0) await raise(r.json.objectId, score);
  return r.json.objectId;
}

export async function stored(id) {
  const r = await call('GET', `/classes/HighScore/${id}`, { master: true });
  assert.equal(r.status, 200, r.text);
  return r.json;
}
