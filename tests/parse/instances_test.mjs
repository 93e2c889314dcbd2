// Several Parse Server processes on one PostgreSQL behind HAProxy, as `start.sh --instances 2`
// makes them (the CTest fixture parse_server_instances): each process is as good as another, and
// losing one under load loses no acknowledged save.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { call, endpoint, signUp } from './rest.mjs';
import { runLoad } from '../../tools/ranking_load/load.mjs';

const dataDir = fs.readFileSync(path.join(path.dirname(process.env.PLIMBO_TEST_PARSE_ENDPOINT), 'data.path'), 'utf8').trim();
const masterKey = fs.readFileSync(path.join(dataDir, 'master.key'), 'utf8').trim();
// Each process's own address, from the balancer's settings.
const direct = [...fs.readFileSync(path.join(dataDir, 'haproxy.cfg'), 'utf8').matchAll(/server parse\d+ (127\.0\.0\.1:\d+)/g)]
  .map((m) => `http://${m[1]}/parse`);

async function at(base, method, route, options = {}) {
  const saved = endpoint.url;
  endpoint.url = base;
  try {
    return await call(method, route, options);
  } finally {
    endpoint.url = saved;
  }
}

test('a session made on one process is taken by another, and a save through one is read through the other', async () => {
  assert.equal(direct.length, 2, 'two processes behind the balancer');
  const signedOn = await at(direct[0], 'POST', '/users', { body: { authData: { anonymous: { id: crypto.randomUUID() } } } });
  assert.equal(signedOn.status, 201, signedOn.text);
  const session = signedOn.json.sessionToken;
  const made = await at(direct[1], 'POST', '/classes/HighScore', { body: { Name: 'traveller', Score: 0 }, session });
  assert.equal(made.status, 201, made.text);
  const renamed = await at(direct[1], 'PUT', `/classes/HighScore/${made.json.objectId}`, { body: { Name: 'voyager' }, session });
  assert.equal(renamed.status, 200, renamed.text);
  // A higher score needs a run, which proof_test.mjs plays: here the operator raises it.
  const raised = await at(direct[1], 'PUT', `/classes/HighScore/${made.json.objectId}`, { body: { Score: 9 }, master: true });
  assert.equal(raised.status, 200, raised.text);
  const read = await at(direct[0], 'GET', `/classes/HighScore/${made.json.objectId}`);
  assert.equal(read.json.Score, 9, read.text);
  assert.equal(read.json.Name, 'voyager', read.text);
  // And through the balancer, whichever process answers.
  for (let i = 0; i < 4; ++i) assert.equal((await call('GET', `/classes/HighScore/${made.json.objectId}`)).json.Score, 9);
});

test('a process killed under load is routed around, and every acknowledged save is stored', async () => {
  const pid = Number(fs.readFileSync(path.join(dataDir, 'parse-1.pid'), 'utf8'));
  let killed = false;
  let requestsAtKill = 0;
  const result = await runLoad({
    url: endpoint.url, appId: endpoint.appId, clientKey: endpoint.clientKey, masterKey,
    users: 20, seconds: 6, maxRequests: 20000, saveShare: 0.5,
    onProgress: (requests) => {
      if (!killed && requests > 300) {
        killed = true;
        requestsAtKill = requests;
        process.kill(pid, 'SIGKILL');
      }
    },
  });
  assert.ok(killed, `the load never reached 300 requests (${result.requests})`);
  assert.deepEqual(result.lost, [], 'acknowledged saves missing');
  // Requests in flight at the kill fail; what follows goes to the process that is left.
  assert.ok(result.requests - requestsAtKill > 300, `${result.requests - requestsAtKill} requests after the kill`);
  assert.ok(result.failures < 100, `${result.failures} failures`);
  await signUp();
});
