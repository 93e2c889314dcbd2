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
-- score, kept in the same transaction as every write of "HighScore". "How many are above x" is a
-- sum over the distinct scores above x, never a walk over the records.
CREATE TABLE IF NOT EXISTS highscore_counts (score double precision PRIMARY KEY, n bigint NOT NULL);

CREATE OR REPLACE FUNCTION highscore_counts_follow() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') AND OLD."Score" IS NOT NULL AND (OLD._rperm IS NULL OR '*' = ANY (OLD._rperm)) THEN
    UPDATE highscore_counts SET n = n - 1 WHERE score = OLD."Score";
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND NEW."Score" IS NOT NULL AND (NEW._rperm IS NULL OR '*' = ANY (NEW._rperm)) THEN
    INSERT INTO highscore_counts AS c (score, n) VALUES (NEW."Score", 1)
      ON CONFLICT (score) DO UPDATE SET n = c.n + 1;
  END IF;
  RETURN NULL;
END
$$;

-- Rebuilt whole at every start, under a lock that lets reads on but holds writes for that moment:
-- whatever happened to the table while no trigger kept it (an older version, a restore), the
-- counts start out exact.
BEGIN;
LOCK TABLE "HighScore" IN SHARE ROW EXCLUSIVE MODE;
DROP TRIGGER IF EXISTS highscore_counts_follow ON "HighScore";
TRUNCATE highscore_counts;
INSERT INTO highscore_counts (score, n)
  SELECT "Score", count(*) FROM "HighScore"
  WHERE "Score" IS NOT NULL AND (_rperm IS NULL OR '*' = ANY (_rperm))
  GROUP BY "Score";
CREATE TRIGGER highscore_counts_follow AFTER INSERT OR UPDATE OR DELETE ON "HighScore"
  FOR EACH ROW EXECUTE FUNCTION highscore_counts_follow();
COMMIT;
