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

// The count the own rank is answered with against a plain count of the records, both read in one
// snapshot, so that nothing another test writes can come between them.
async function sameCountsInOneSnapshot(db) {
  const xs = [-1, 0, 0.5, 1, 1022, 1023, 1024, 1025, 2047, 1048575, 1048576, 1048577, 1048600, 2e6,
    3 * 1048576 + 4, 1.5e9, 1500000005, 2147483646, 2147483647];
  await db.query('BEGIN ISOLATION LEVEL REPEATABLE READ');
  try {
    for (const x of xs) {
      const { rows } = await db.query(
        `SELECT highscore_count_above($1)::bigint AS counted,
                (SELECT count(*) FROM "HighScore" WHERE "Score" > $1 AND (_rperm IS NULL OR '*' = ANY (_rperm)))::bigint AS plain`,
        [x],
      );
      assert.equal(rows[0].counted, rows[0].plain, `above ${x}`);
    }
  } finally {
    await db.query('COMMIT');
  }
}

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
    await sameCountsInOneSnapshot(db);

    // Scores on every edge of the count's blocks (1024 scores, 1024 blocks), kept by the trigger.
    // Kept below the scores other tests climb to (2.1e9 and up): the board is shared with them.
    const edges = [0, 1, 1023, 1024, 1025, 1048575, 1048576, 1048577, 3 * 1048576 + 5, 1000 * 1048576 + 3];
    for (const [i, score] of edges.entries()) {
      await db.query(
        `INSERT INTO "HighScore" ("objectId", "Name", "Score", _rperm, _wperm, "createdAt", "updatedAt")
         VALUES ($1, 'edge', $2, '{*}', '{}', now(), now())`,
        [`e${i}x${Date.now() % 100000}`, score],
      );
    }
    await db.query(`UPDATE "HighScore" SET "Score" = 1048600 WHERE "Name" = 'edge' AND "Score" = 1023`);
    await sameCountsInOneSnapshot(db);
    // A lower Score written past the cloud code (two proven saves racing) keeps the higher one's
    // run with it, not only its Score.
    await db.query(`UPDATE "HighScore" SET "Score" = 1048577, run = 'higher' WHERE "Name" = 'edge' AND "Score" = 1048577`);
    await db.query(`UPDATE "HighScore" SET "Score" = 1024, run = 'lower' WHERE "Name" = 'edge' AND run = 'higher'`);
    const raced = await db.query(`SELECT "Score", run FROM "HighScore" WHERE "Name" = 'edge' AND run IN ('higher', 'lower')`);
    assert.deepEqual(raced.rows, [{ Score: 1048577, run: 'higher' }]);
    await sameCountsInOneSnapshot(db);
    // And a board left as it was found, for the tests that read its top.
    await db.query(`DELETE FROM "HighScore" WHERE "Name" = 'edge' AND "objectId" LIKE 'e%x%'`);
    await sameCountsInOneSnapshot(db);
  } finally {
    await db.end();
  }
  // The board still reads them.
  const where = encodeURIComponent(JSON.stringify({ Name: 'veteran' }));
  const r = await call('GET', `/classes/HighScore?where=${where}&limit=30`);
  assert.ok(r.json.results.length >= 3, r.text);
});

test('a day\'s board keeps the higher score, and one record per user and day, past the cloud code too', async () => {
  const db = new Client({
    host: '127.0.0.1', port: Number(port), user: 'plimbo', database: 'plimbo',
    password: fs.readFileSync(path.join(dataDir, 'pg.app.password'), 'utf8').trim(),
  });
  await db.connect();
  const tag = `d${Date.now() % 1000000}`;
  const insert = (id, owner, day, score) => db.query(
    `INSERT INTO "DailyScore" ("objectId", day, "Name", "Score", owner, run, _rperm, _wperm, "createdAt", "updatedAt")
     VALUES ($1, $2, 'raw', $3, $4, $5, '{*}', '{}', now(), now())`,
    [id, day, score, owner, `${id}run`],
  );
  try {
    await insert(`${tag}a`, tag, '2199-01-01', 50);
    // A lower Score written straight to the table keeps the higher one, with its run.
    await db.query(`UPDATE "DailyScore" SET "Score" = 20, run = 'lower' WHERE "objectId" = $1`, [`${tag}a`]);
    const { rows } = await db.query(`SELECT "Score", run FROM "DailyScore" WHERE "objectId" = $1`, [`${tag}a`]);
    assert.deepEqual(rows, [{ Score: 50, run: `${tag}arun` }]);
    await assert.rejects(insert(`${tag}b`, tag, '2199-01-01', 60), /dailyscore_one_per_owner_day/, 'a second record of the day');
    await insert(`${tag}c`, tag, '2199-01-02', 60);  // the next day's is a record of its own
    await assert.rejects(db.query(`UPDATE "DailyScore" SET "Score" = 2147483648 WHERE "objectId" = $1`, [`${tag}c`]),
      /dailyscore_score_range/);
  } finally {
    await db.query(`DELETE FROM "DailyScore" WHERE owner = $1`, [tag]);
    await db.end();
  }
});
