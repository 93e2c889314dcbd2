-- Rules the database itself keeps, whatever a client, a race or a stray master-key request sends.
-- Applied at every start after Parse Server has made its tables; safe to run again, and it never
-- changes or drops a record that is already there.

-- A Score is a whole number from 0 to 2147483647. NOT VALID: records made before this rule stay as
-- they are; every new write is held to it.
ALTER TABLE "HighScore" DROP CONSTRAINT IF EXISTS highscore_score_range;
ALTER TABLE "HighScore" ADD CONSTRAINT highscore_score_range
  CHECK ("Score" IS NULL OR ("Score" >= 0 AND "Score" <= 2147483647 AND "Score" = trunc("Score"))) NOT VALID;

-- A Score never goes down. Two saves of one record that race are each applied on the row as the
-- other left it (the row lock orders them), so the higher always stays.
CREATE OR REPLACE FUNCTION highscore_score_never_lower() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF OLD."Score" IS NOT NULL AND (NEW."Score" IS NULL OR NEW."Score" < OLD."Score") THEN
    NEW."Score" := OLD."Score";
    -- The run that proved the higher score stays linked with it.
    NEW.run := OLD.run;
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS highscore_score_never_lower ON "HighScore";
CREATE TRIGGER highscore_score_never_lower BEFORE UPDATE OF "Score" ON "HighScore"
  FOR EACH ROW EXECUTE FUNCTION highscore_score_never_lower();

-- One record per user. Records made before the rule get their owner from their ACL's one writer;
-- where a user made several, the best (then the oldest) keeps the owner and the others stay on the
-- board as records of nobody, which nobody but their old writer may change.
BEGIN;
LOCK TABLE "HighScore" IN SHARE ROW EXCLUSIVE MODE;
WITH writers AS (
  SELECT "objectId", (SELECT w FROM unnest(_wperm) AS w WHERE w <> '*' AND w NOT LIKE 'role:%' LIMIT 1) AS writer,
         "Score", "createdAt"
  FROM "HighScore" WHERE owner IS NULL AND _wperm IS NOT NULL
), ranked AS (
  SELECT "objectId", writer,
         row_number() OVER (PARTITION BY writer ORDER BY "Score" DESC NULLS LAST, "createdAt") AS place
  FROM writers w
  WHERE writer IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "HighScore" h WHERE h.owner = w.writer)
)
UPDATE "HighScore" h SET owner = r.writer FROM ranked r WHERE h."objectId" = r."objectId" AND r.place = 1;
CREATE UNIQUE INDEX IF NOT EXISTS highscore_one_per_owner ON "HighScore" (owner);
COMMIT;

-- The own rank in a few index reads at any size: how many publicly readable records hold each
-- score (level 0), each block of 1024 scores (level 1) and each block of 1024 such blocks (level 2),
-- kept in the same transaction as every write of "HighScore". "How many are above x" is then a sum
-- over at most about 1024 rows of each level, never a walk over the records.
DROP TABLE IF EXISTS highscore_counts;
CREATE TABLE IF NOT EXISTS highscore_score_counts (
  level smallint NOT NULL, bucket double precision NOT NULL, n bigint NOT NULL, PRIMARY KEY (level, bucket));

CREATE OR REPLACE FUNCTION highscore_counts_follow() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  was double precision;
  now_ double precision;
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') AND OLD."Score" IS NOT NULL AND (OLD._rperm IS NULL OR '*' = ANY (OLD._rperm)) THEN
    was := OLD."Score";
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND NEW."Score" IS NOT NULL AND (NEW._rperm IS NULL OR '*' = ANY (NEW._rperm)) THEN
    now_ := NEW."Score";
  END IF;
  -- The net change of each row, in one order for every writer: two saves that race never wait on
  -- each other's rows the other way round (no deadlock), and a raise within a block touches the
  -- block's rows not at all.
  INSERT INTO highscore_score_counts AS c (level, bucket, n)
    SELECT level, bucket, sum(delta) FROM (VALUES
      (0::smallint, was, -1), (1::smallint, floor(was / 1024), -1), (2::smallint, floor(was / 1048576), -1),
      (0::smallint, now_, 1), (1::smallint, floor(now_ / 1024), 1), (2::smallint, floor(now_ / 1048576), 1)
    ) AS v (level, bucket, delta)
    WHERE bucket IS NOT NULL
    GROUP BY level, bucket HAVING sum(delta) <> 0
    ORDER BY level, bucket
  ON CONFLICT (level, bucket) DO UPDATE SET n = c.n + excluded.n;
  RETURN NULL;
END
$$;

-- How many publicly readable records score more than x.
CREATE OR REPLACE FUNCTION highscore_count_above(x double precision) RETURNS bigint LANGUAGE sql STABLE AS $$
  SELECT coalesce(sum(n), 0)::bigint FROM highscore_score_counts
  WHERE (level = 2 AND bucket > floor(x / 1048576))
     OR (level = 1 AND bucket > floor(x / 1024) AND bucket < (floor(x / 1048576) + 1) * 1024)
     OR (level = 0 AND bucket > x AND bucket < (floor(x / 1024) + 1) * 1024)
$$;

-- Rebuilt whole at every start, under a lock that lets reads on but holds writes for that moment:
-- whatever happened to the table while no trigger kept it (an older version, a restore), the
-- counts start out exact.
BEGIN;
LOCK TABLE "HighScore" IN SHARE ROW EXCLUSIVE MODE;
DROP TRIGGER IF EXISTS highscore_counts_follow ON "HighScore";
TRUNCATE highscore_score_counts;
INSERT INTO highscore_score_counts (level, bucket, n)
  SELECT l.level, CASE l.level WHEN 0 THEN s ELSE floor(s / l.size) END AS bucket, count(*)
  FROM (SELECT "Score" AS s FROM "HighScore" WHERE "Score" IS NOT NULL AND (_rperm IS NULL OR '*' = ANY (_rperm))) AS r
  CROSS JOIN (VALUES (0::smallint, 1::double precision), (1::smallint, 1024), (2::smallint, 1048576)) AS l (level, size)
  GROUP BY 1, 2;
CREATE TRIGGER highscore_counts_follow AFTER INSERT OR UPDATE OR DELETE ON "HighScore"
  FOR EACH ROW EXECUTE FUNCTION highscore_counts_follow();
COMMIT;

-- A seed makes one run: two saves racing with one proof cannot both keep it.
CREATE UNIQUE INDEX IF NOT EXISTS run_seed_once ON "Run" ("seedId");
-- A user's unused seeds hold one slot each (0 to 4), once: issues that race cannot hand out more.
CREATE UNIQUE INDEX IF NOT EXISTS run_seed_slot ON "RunSeed" (owner, slot) WHERE used IS NOT TRUE;

-- Each day's board keeps the all-time board's rules on its Score: in range, and never lower.
ALTER TABLE "DailyScore" DROP CONSTRAINT IF EXISTS dailyscore_score_range;
ALTER TABLE "DailyScore" ADD CONSTRAINT dailyscore_score_range
  CHECK ("Score" IS NULL OR ("Score" >= 0 AND "Score" <= 2147483647 AND "Score" = trunc("Score"))) NOT VALID;
-- The same keep-the-higher as "HighScore" (the function names its fields only: "Score" and run).
DROP TRIGGER IF EXISTS dailyscore_score_never_lower ON "DailyScore";
CREATE TRIGGER dailyscore_score_never_lower BEFORE UPDATE OF "Score" ON "DailyScore"
  FOR EACH ROW EXECUTE FUNCTION highscore_score_never_lower();
-- One record per user and day.
CREATE UNIQUE INDEX IF NOT EXISTS dailyscore_one_per_owner_day ON "DailyScore" (owner, day);
-- One seed per day: the first requests of a day that race draw one between them.
CREATE UNIQUE INDEX IF NOT EXISTS daily_seed_once ON "DailySeed" (day);
-- A run on a day's course is kept once, named by what it came to: a copy of another's run is the
-- same outcome and cannot be kept again for someone else. Runs on issued seeds have no day.
CREATE UNIQUE INDEX IF NOT EXISTS daily_run_once ON "Run" (day, "Score", "gameOverStep", "maxHeight")
  WHERE day IS NOT NULL;
