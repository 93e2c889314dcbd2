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
