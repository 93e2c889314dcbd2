'use strict';
// The ranking server: Parse Server on the PostgreSQL cluster that start.sh runs, on loopback only.
// Every setting comes from the environment (start.sh fills it in), the master key too, which is
// never written to the log.

const fs = require('fs');
const path = require('path');
const express = require('express');
const { ParseServer } = require('parse-server');
const { Client, Pool } = require('pg');
const { HighScoreSchema, DailyScoreSchema, RunSchema, RunSeedSchema, DailySeedSchema, SystemSchemas } = require('./schema');
const { guard, pageOrigins, crossOrigin } = require('./guard');
const { rank } = require('./rank');

function required(name) {
  const value = process.env[name];
  if (!value) {
    console.error(`error: ${name} is not set (start the server with server/start.sh)`);
    process.exit(2);
  }
  return value;
}

// The one folder the server writes: its logs and the file that says it is ready.
const runDir = required('PLIMBO_SERVER_RUN');
const port = Number(required('PLIMBO_PARSE_PORT'));
const appId = required('PLIMBO_PARSE_APP_ID');
const clientKey = required('PLIMBO_PARSE_CLIENT_KEY');
const databaseURI = required('PLIMBO_DATABASE_URI');
const masterKey = required('PLIMBO_PARSE_MASTER_KEY');

function perMinute(name, fallback) {
  const value = Number(process.env[name] || fallback);
  if (!Number.isInteger(value) || value < 1) {
    console.error(`error: ${name} must be a whole number of at least 1, not '${process.env[name]}'`);
    process.exit(2);
  }
  return value;
}
let origins;
try {
  origins = pageOrigins(process.env.PLIMBO_PAGE_ORIGINS);
} catch (err) {
  console.error(`error: PLIMBO_PAGE_ORIGINS: ${err.message}`);
  process.exit(2);
}
const instance = process.env.PLIMBO_PARSE_INSTANCE || '1';
const readyFile = path.join(runDir, `parse-${instance}.ready`);

async function main() {
  fs.rmSync(readyFile, { force: true });
  const mount = '/parse';
  const serverURL = `http://127.0.0.1:${port}${mount}`;
  const api = new ParseServer({
    databaseURI,
    appId,
    masterKey,
    clientKey,
    serverURL,
    masterKeyIps: ['127.0.0.1', '::1'],
    cloud: path.join(__dirname, 'cloud', 'main.js'),
    allowClientClassCreation: false,
    enableAnonymousUsers: true,
    // The schema is applied at every start with master rights; locked, so that no client (and no
    // stray master-key request) can add fields or classes behind its back.
    schema: { definitions: [HighScoreSchema, DailyScoreSchema, RunSchema, RunSeedSchema, DailySeedSchema, ...SystemSchemas], lockSchemas: true, strict: false },
    // The board is the first 30; no client needs a larger page, nor the plan of a query.
    maxLimit: 30,
    databaseOptions: { allowPublicExplain: false },
    logsFolder: path.join(runDir, 'logs'),
    logLevel: 'warn',
    // One file a day, the last seven kept: the logs never fill the disk, whatever a client sends.
    maxLogFiles: 7,
    // Scores are public; a client never needs the user list, and each session stays private.
    enforcePrivateUsers: true,
    // The answer crossOrigin gives anyway; without it Parse Server would say '*' before that.
    ...(origins.length ? { allowOrigin: origins } : {}),
  });
  await api.start();
  // The rules the database keeps itself, on the tables Parse Server has just made or checked;
  // before the first request is taken.
  const db = new Client({ connectionString: databaseURI });
  await db.connect();
  try {
    await db.query(fs.readFileSync(path.join(__dirname, 'migrate.sql'), 'utf8'));
  } finally {
    await db.end();
  }

  const app = express();
  app.disable('x-powered-by');
  // Behind the balancer every request comes from loopback: the client's address is the one it
  // forwards.
  app.set('trust proxy', 'loopback');
  app.use(mount, crossOrigin(origins));
  app.use(mount, guard(masterKey, {
    signUpsPerMinute: perMinute('PLIMBO_SIGNUPS_PER_MINUTE', 30),
    writesPerMinute: perMinute('PLIMBO_WRITES_PER_MINUTE', 300),
  }));
  const pool = new Pool({ connectionString: databaseURI, max: 4 });
  pool.on('error', (err) => console.error(`warning: the rank counts' connection failed: ${err.message}`));
  app.use(mount, rank({ pool, appId, clientKey }));
  // Health means the database answers too: Parse Server's own check says ok while every board
  // read fails, and the balancer would keep sending requests to a process that can serve none.
  const healthPool = new Pool({ connectionString: databaseURI, max: 1, connectionTimeoutMillis: 2000, query_timeout: 2000 });
  // A connection the database dropped is found by the next check, which then opens another.
  healthPool.on('error', () => {});
  app.get(`${mount}/health`, async (req, res) => {
    try {
      await healthPool.query('SELECT 1');
      res.json({ status: 'ok' });
    } catch {
      res.status(503).json({ status: 'error', error: 'the database does not answer' });
    }
  });
  app.use(mount, api.app);
  const server = app.listen(port, '127.0.0.1');
  await new Promise((resolve, reject) => {
    server.once('listening', resolve);
    server.once('error', reject);
  });
  fs.writeFileSync(readyFile, `${process.pid}\n`);

  const stop = () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
    setTimeout(() => process.exit(0), 3000).unref();
  };
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((err) => {
  console.error(`error: the ranking server did not start: ${err && err.message ? err.message : err}`);
  process.exit(1);
});
