#!/usr/bin/env bash
# Black-box runs of the program: its exit statuses, error lines and the headless summary.
set -uo pipefail
plimbo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expect_usage_error() {
  local what=$1; shift
  local err rc first
  err=$("$plimbo" "$@" 2>&1 >/dev/null); rc=$?
  [ "$rc" -eq 2 ] || fail "$* exited $rc, not 2"
  first=$(head -n 1 <<<"$err")
  grep -q -- "$what" <<<"$first" || fail "$*: first line does not name $what: $(echo "$err" | head -n 1)"
  grep -q '^usage:' <<<"$err" || fail "$*: no usage"
}

expect_usage_error "--bogus" --bogus
expect_usage_error "--frames" --headless --frames 0
expect_usage_error "--frames" --headless --frames ten
expect_usage_error "--dt" --headless --dt -1
expect_usage_error "--dt" --headless --dt 1e-300
expect_usage_error "--dt" --headless --dt 0.00001
expect_usage_error "--data-dir" --headless --data-dir ""
expect_usage_error "--assets" --headless --assets ""
expect_usage_error "--screenshot" --headless --screenshot ""
expect_usage_error "--taps" --headless --taps 1,x
expect_usage_error "--lang" --lang fr
expect_usage_error "--seed" --seed
expect_usage_error "--backend" --backend ftp://x
expect_usage_error "--backend" --backend local:
expect_usage_error "--backend" --backend http://
expect_usage_error "--scene" --scene
expect_usage_error "--parse-app-id" --parse-app-id
expect_usage_error "--ad-seconds" --ad-seconds -3
expect_usage_error "--renderer" --renderer vulkan
expect_usage_error "--renderer" --renderer

# Read whole before it is searched: grep -q leaves at its first match, and under pipefail a help
# text longer than one pipe write would then fail on the program's SIGPIPE, not on its content.
help=$("$plimbo" --help) || fail "--help exited $?"
grep -q -- '--until-game-over' <<<"$help" || fail "--help does not list the options"

# One tap, then a fall out of the view: the run ends and the summary says so.
out=$("$plimbo" --headless --taps 0.5 --until-game-over --seed 3 --data-dir "$work/d1" 2>"$work/err1")
tail -n 1 <<<"$out" | grep -q '"state":"GameOver"' || fail "a fall did not end in GameOver: $out"
for key in frames state score maxHeight stage; do
  tail -n 1 <<<"$out" | grep -q "\"$key\":" || fail "summary lacks $key: $out"
done
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "a headless run printed more than its summary line"
grep -q '^GameOver$' "$work/d1/log.txt" || fail "log.txt lacks the GameOver line"
grep -q '"event":"GamePlay"' "$work/d1/analytics.jsonl" || fail "no GamePlay analytics event"

# A first start that ends at once: the registration is answered only while the program waits for
# owed answers at shutdown, and its lines still reach the log file.
"$plimbo" --headless --frames 1 --lang ja --data-dir "$work/quick" >/dev/null 2>&1
grep -q '^送信成功$' "$work/quick/log.txt" || fail "the registration answered at shutdown is missing from log.txt"

# A Parse Server without an application id: one error line naming the missing setting, and the
# game plays on the embedded board. Nothing listens on the port: no request is ever sent.
err=$(env -u PLIMBO_PARSE_APP_ID "$plimbo" --headless --frames 5 --data-dir "$work/np" \
        --backend http://127.0.0.1:9/parse 2>&1 >/dev/null)
[ "$(echo "$err" | grep -c '^error: .*--parse-app-id or PLIMBO_PARSE_APP_ID')" -eq 1 ] ||
  fail "no single error line for a Parse Server without an app id: $err"
grep -q -- '--parse-client-key' <<<"$help" || fail "--help does not list --parse-client-key"

# Without taps the player hangs in the air: still in Start after 100 frames.
out=$("$plimbo" --headless --frames 100 --data-dir "$work/d2" 2>/dev/null)
grep -q '"state":"Start"' <<<"$out" || fail "an untouched run left Start: $out"
grep -q '"frames":100' <<<"$out" || fail "--frames 100 ran another count: $out"

# The autoplayer climbs.
out=$("$plimbo" --headless --autoplay --frames 600 --data-dir "$work/d3" 2>/dev/null)
grep -q '"state":"Play"' <<<"$out" || fail "the autoplayer did not play: $out"

# One run through a game over, a watched video, the revive and the second game over.
out=$("$plimbo" --headless --autoplay --bot-reaction 0.12 --bot-noise 0.02 --frames 4000 --seed 4 --ad-seconds 1 --data-dir "$work/d5" 2>"$work/err5")
grep -q '"revives":[1-9]' <<<"$out" || fail "the autoplayer did not revive: $out"
grep -q '^Finished Playing : ' "$work/err5" || fail "no watched video in the log"
[ "$(grep -c '^Game Over$' "$work/err5")" -ge 2 ] || fail "no second game over after the revive"
[ -s "$work/d5/store.sqlite" ] || fail "no saved data"

# A headless capture is a real picture.
"$plimbo" --headless --autoplay --frames 60 --data-dir "$work/d4" --screenshot "$work/shot.png" >/dev/null 2>&1
[ -s "$work/shot.png" ] || fail "no headless screenshot"

# A data folder that cannot be made, or one that is read-only, still plays: one error line says the
# scores will not be kept. (Root may write anywhere, so the read-only case needs another user.)
touch "$work/a-file"
out=$("$plimbo" --headless --frames 30 --data-dir "$work/a-file/data" 2>"$work/err-nofolder"); rc=$?
[ "$rc" -eq 0 ] || fail "a data folder that cannot be made ended the game with status $rc"
grep -q '"frames":30' <<<"$out" || fail "no run without a data folder: $out"
[ "$(grep -c '^error: .*scores will not be kept' "$work/err-nofolder")" -eq 1 ] ||
  fail "not one error line saying scores will not be kept: $(cat "$work/err-nofolder")"
if [ "$(id -u)" -ne 0 ]; then
  mkdir "$work/readonly" && chmod 500 "$work/readonly"
  out=$("$plimbo" --headless --frames 30 --data-dir "$work/readonly" 2>"$work/err-readonly"); rc=$?
  [ "$rc" -eq 0 ] || fail "a read-only data folder ended the game with status $rc"
  grep -q '^error: .*scores will not be kept' "$work/err-readonly" || fail "a read-only data folder went unsaid"
  chmod 700 "$work/readonly"
fi

# Broken stage data is left out with one line naming the file, and the course plays on above it.
cp -r "$(dirname "$0")/../assets" "$work/assets"
echo '{' > "$work/assets/Stages/Main/L1_Drift.json"
broken_run() {
  local name=$1 out rc
  out=$("$plimbo" --headless --autoplay --frames 1500 --seed 2 --assets "$work/assets" --data-dir "$work/d-$name" \
        2>"$work/err-$name"); rc=$?
  [ "$rc" -eq 0 ] || fail "$name: the game ended with status $rc"
  grep -q '"stage":[2-9]' <<<"$out" || fail "$name: the climb did not pass the first group: $out"
}
broken_run stage
[ "$(grep -c '^error: .*L1_Drift.json: malformed JSON.*left out$' "$work/err-stage")" -eq 1 ] ||
  fail "stage: not one line naming L1_Drift.json"
echo '{"stageDataDirectoryPath": 5}' > "$work/assets/Data/AllStageData.json"
broken_run index
grep -q '^error: .*AllStageData.json: "stageDataDirectoryPath" must be a text; the course has no stages$' \
  "$work/err-index" || fail "index: no line naming the broken index"

# The ranking: a run registers on the embedded board and sends its best; --scene opens the board.
# Two data folders on one board file share it.
board="$work/board.sqlite"
for d in r1 r2; do
  "$plimbo" --headless --taps 0.5 --until-game-over --seed 3 --backend "local:$board" --data-dir "$work/$d" \
    >/dev/null 2>"$work/$d.err" || fail "a run on the board file $board failed"
  grep -q '^送信成功$' "$work/$d.err" || fail "$d did not register on the embedded board"
done
[ -s "$board" ] || fail "no board file at $board"
[ ! -e "$work/r1/ranking.sqlite" ] || fail "local:PATH still made a board in the data folder"
out=$("$plimbo" --headless --scene Ranking --frames 5 --data-dir "$work/r1" --backend "local:$board" 2>"$work/rank.err")
echo "$out" | grep -q '"frames":5' || fail "--scene Ranking did not run: $out"
grep -q '^名前はすでに登録されています$' "$work/rank.err" || fail "the Ranking scene did not find the registration"
"$plimbo" --headless --frames 3 --data-dir "$work/r3" >/dev/null 2>&1
[ -s "$work/r3/ranking.sqlite" ] || fail "the default board is not ranking.sqlite in the data folder"
err=$("$plimbo" --headless --scene Nowhere --frames 2 --data-dir "$work/r4" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 2 ] || fail "an unknown scene exited $rc, not 2"
echo "$err" | grep -q 'no scene named "Nowhere"' || fail "an unknown scene was not named: $err"

# Today's course: --daily plays it from the first run, and a replay plays the course the session
# was played on, whatever day it is watched on; a day in the file that is no day is refused.
"$plimbo" --headless --daily --autoplay --bot-reaction 0.2 --bot-noise 0.04 --seed 5 --until-game-over --data-dir "$work/d1" --record "$work/daily.json" \
  --proof "$work/daily-proof.json" >/dev/null 2>&1 || fail "a run on today's course failed"
grep -q '"seedId":"daily:[0-9-]*"' "$work/daily-proof.json" || fail "--daily did not play today's course"
grep -q '"dailyDay":"[0-9-]*","dailySeed":[0-9]*' "$work/daily.json" || fail "the replay keeps no course of the day"
"$plimbo" --headless --replay "$work/daily.json" --data-dir "$work/d2" 2>"$work/daily-replay.err" >/dev/null
grep -q '^replay: the same run as recorded$' "$work/daily-replay.err" || fail "today's course did not replay: $(cat "$work/daily-replay.err")"
sed -E 's/"dailySeed":[0-9]+/"dailySeed":777/' "$work/daily.json" >"$work/daily-other.json"
"$plimbo" --headless --replay "$work/daily-other.json" --data-dir "$work/d3" 2>"$work/daily-other.err" >/dev/null
grep -q 'replay: the run differs' "$work/daily-other.err" || fail "a replay did not play the course its file names"
sed -E 's/"dailyDay":"[0-9-]+"/"dailyDay":"yesterday"/' "$work/daily.json" >"$work/daily-bad.json"
err=$("$plimbo" --headless --replay "$work/daily-bad.json" --data-dir "$work/d4" 2>&1 >/dev/null); rc=$?
[ "$rc" -eq 2 ] || fail "a replay with a day that is no day exited $rc, not 2"
echo "$err" | grep -q 'dailyDay' || fail "the refusal does not name dailyDay: $err"

# An editor script stops at its first refused line, with status 2: a save after it would write
# over the stage that was opened, whatever the refused line meant to make.
cp -r "$(dirname "$0")/../assets" "$work/editor-assets"
shipped="$work/editor-assets/Stages/Main/L2_Gates.json"
cp "$shipped" "$work/L2_Gates.before"
while IFS='|' read -r label script; do
  printf '%b\n' "$script" >"$work/script.txt"
  out=$("$plimbo" --editor L2_Gates --editor-script "$work/script.txt" --editor-force --assets "$work/editor-assets" 2>"$work/script.err"); rc=$?
  [ "$rc" -eq 2 ] || fail "editor script ($label) exited $rc, not 2"
  cmp -s "$shipped" "$work/L2_Gates.before" || fail "editor script ($label) changed the opened stage"
  grep -q '^error: .*script.txt:[0-9]*: ' "$work/script.err" || fail "editor script ($label) gave no error line: $(cat "$work/script.err")"
  grep -q '"saved":false' <<<"$out" || fail "editor script ($label) says it saved: $out"
  cp "$work/L2_Gates.before" "$shipped"
done <<'TABLE'
a new stage outside the folder|new 2 ../oops\nplace MoveWall 1.8 10\nsave
a level that is no number|level two\nplace MoveWall 1.8 10\nsave
an unknown kind|place NoSuchKind 1 1\nplace MoveWall 1.8 10\nsave
an unknown command|jump 3\nplace MoveWall 1.8 10\nsave
a field that is no field|set 0 nosuchfield 1\nselect 0\nmove 0.5 0\nsave
TABLE

if [ "$failures" -eq 0 ]; then echo "cli: all passed"; exit 0; fi
exit 1
