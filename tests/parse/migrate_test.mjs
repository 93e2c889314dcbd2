// The database's rules applied to a cluster that already holds records made before them: nothing
// is lost, a user's several records keep the best as its own, and the counts start exact.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { call } from './rest.mjs';

const serverDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../server');
const { Client } = createRequire(path.join(serverDir, 'index.js'))('pg');
const dataDir = fs.readFileSync(path.join(path.dirname(process.env.PLIMBO_TEST_PARSE_ENDPOINT), 'data.path'), 'utf8').trim();
const cluster = fs.readFileSync(path.join(dataDir, 'pg.dir'), 'utf8').trim();
const port = fs.readFileSync(path.join(cluster, 'postmaster.pid'), 'utf8').split('\n')[3].trim();

test('the rules go onto records made before them without losing one', async () => {
  const db = new Client({
    host: '127.0.0.1', port: Number(port), user: 'plimbo', database: 'plimbo',
    password: fs.readFileSync(path.join(dataDir, 'pg.app.password'), 'utf8').trim(),
  });
  await db.connect();
  try {
    const user = `old${Date.now()}`;
    const ids = ['m1', 'm2', 'm3'].map((s) => `${s}${Date.now() % 100000}`);
    // As an earlier server left them: three records of one user, no owner, no counts.
    for (const [i, id] of ids.entries()) {
      await db.query(
        `INSERT INTO "HighScore" ("objectId", "Name", "Score", _rperm, _wperm, "createdAt", "updatedAt")
         VALUES ($1, 'veteran', $2, '{*}', $3, now(), now())`,
        [id, 1_500_000_000 + [5, 9, 7][i], `{${user}}`],
      );
    }
    await db.query('ALTER TABLE "HighScore" DISABLE TRIGGER highscore_counts_follow');
    await db.query(`UPDATE "HighScore" SET owner = NULL WHERE "objectId" = ANY($1)`, [ids]);
    await db.query('ALTER TABLE "HighScore" ENABLE TRIGGER highscore_counts_follow');

    await db.query(fs.readFileSync(path.join(serverDir, 'migrate.sql'), 'utf8'));
    await db.query(fs.readFileSync(path.join(serverDir, 'migrate.sql'), 'utf8'));  // and again

    const { rows } = await db.query('SELECT "objectId", "Score", owner FROM "HighScore" WHERE "objectId" = ANY($1) ORDER BY "Score"', [ids]);
    assert.equal(rows.length, 3, 'every record is still there');
    assert.deepEqual(rows.map((r) => r.owner), [null, null, user], 'the best keeps the owner');
    const counts = await db.query(
      `SELECT (SELECT coalesce(sum(n), 0) FROM highscore_counts WHERE score > 1500000000)::int AS counted,
              (SELECT count(*) FROM "HighScore" WHERE "Score" > 1500000000 AND (_rperm IS NULL OR '*' = ANY (_rperm)))::int AS plain`);
    assert.equal(counts.rows[0].counted, counts.rows[0].plain);
  } finally {
    await db.end();
  }
  // The board still reads them.
  const where = encodeURIComponent(JSON.stringify({ Name: 'veteran' }));
  const r = await call('GET', `/classes/HighScore?where=${where}&limit=30`);
  assert.ok(r.json.results.length >= 3, r.text);
});
