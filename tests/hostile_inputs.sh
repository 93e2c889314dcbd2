#!/usr/bin/env bash
# Hostile inputs: every one here ends within 2 s and 100 MB, with its exit status and one line
# that names what is wrong. Assets, stages, proofs and replays, the replays and the padded proof
# made from a real recorded session.
#   tests/hostile_inputs.sh PLIMBO PLIMBO_VERIFY PLIMBO_STAGES ASSETS
#
# The table below has one row a case, its fields split by '|':
#   name | expected exit status | a piece of the expected output | command
# The command (the rest of the row, which may hold '|') runs under bash in the scratch folder
# $work, with $plimbo, $verify, $stages and $assets set; the piece is searched for, as a fixed
# string, in its standard output and error together. The fixtures the rows read are made above
# the table. Each row runs under `timeout 2` and with 100 MB of address space, except in a sanitizer
# build (PLIMBO_UNDER_SANITIZER set): it reserves far more address space than it uses, so there
# only the time is bounded, and a row whose command bounds its own (--memory-mb) is skipped.
set -uo pipefail
plimbo=$1
verify=$2
stages=$3
assets=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export plimbo verify stages assets work
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

nested() { python3 -c "import sys; n = int(sys.argv[1]); sys.stdout.write('[' * n + ']' * n)" "$1"; }

# Assets with one file nested 100,000 deep: a weight of the level weights (a Data file), a stage.
cp -r "$assets" "$work/deep-data"
{ printf '{"LevelPercentageList": [{"percentageList": ['; nested 100000; printf ']}]}\n'; } \
  >"$work/deep-data/Data/LevelPercentageData.json"
cp -r "$assets" "$work/deep-stage"
nested 100000 >"$work/deep-stage/Stages/Main/Deep.json"
# A 70 MiB stage file.
cp -r "$assets" "$work/big-stage"
head -c $((70 << 20)) /dev/zero | tr '\0' ' ' >"$work/big-stage/Stages/Main/Big.json"
# Proofs: nested 100,000 deep; a played one on a named course; that one with a byte that is no UTF-8.
nested 100000 >"$work/deep-proof.json"
"$plimbo" --headless --taps 0.5,1.0 --until-game-over --seed 3 --course L1_Drift,L2_Gates --data-dir "$work/played" \
  --proof "$work/course-proof.json" >/dev/null 2>&1 || fail "the run on a named course failed"
grep -q '"course":\["L1_Drift","L2_Gates"\]' "$work/course-proof.json" || fail "the proof names no course"
sed 's/"simulation":"/"simulation":"\xff/' "$work/course-proof.json" >"$work/utf8-proof.json"
grep -q $'\xff' "$work/utf8-proof.json" || fail "the proof with a byte that is no UTF-8 was not made"

# A session the bot plays to a game over, with a person's reaction time so that it ends; its
# replay's first line holds every field before the inputs, one input a line follows.
"$plimbo" --headless --seed 1 --autoplay --bot-reaction 0.12 --bot-noise 0.02 --until-game-over --lang en \
  --record "$work/run.json" --proof "$work/proof.json" --data-dir "$work/recorded" >/dev/null 2>&1 ||
  fail "the session to start from was not recorded"
[ -s "$work/proof.json" ] || fail "the recorded session wrote no proof"
head -n 1 "$work/run.json" >"$work/head"
tail -n +2 "$work/run.json" >"$work/inputs"
with_head() { sed "$1" "$work/head"; cat "$work/inputs"; }
# 10^5 taps at one instant, right at the start of the inputs.
{ cat "$work/head"; yes '{"t":1,"kind":"down","x":0.5,"y":0.42},' | head -n 100000; cat "$work/inputs"; } >"$work/taps.json"
# A session that never ends by itself, naming 10^9 frames, and one naming 5 * 10^6 (a day at
# 60 Hz is more) after its last input of the first few seconds.
with_head 's/"frames":[0-9]*/"frames":1000000000/; s/"untilGameOver":true/"untilGameOver":false/' >"$work/frames.json"
with_head 's/"frames":[0-9]*/"frames":5000000/; s/"untilGameOver":true/"untilGameOver":false/' >"$work/idle.json"
# 60 MiB of one text, and of one number, where the recording has a short one.
splice() {  # PATTERN PREFIX BYTE SUFFIX OUT: the first line's match made PREFIX, 60 MiB of BYTE, SUFFIX
  local line before after
  line=$(sed "s/$1/@@HERE@@/" "$work/head")
  before=${line%%@@HERE@@*}; after=${line#*@@HERE@@}
  { printf '%s%s' "$before" "$2"; head -c $((60 << 20)) /dev/zero | tr '\0' "$3"; printf '%s%s\n' "$4" "$after"
    cat "$work/inputs"; } >"$5"
}
splice '"program":"[^"]*"' '"program":"' p '"' "$work/longtext.json"
splice '"seconds":[0-9.e+-]*' '"seconds":' 1 '' "$work/longnumber.json"
# The proof with 199,000 taps more on the step of its first action: it still verifies.
proof=$(cat "$work/proof.json")
first=${proof#*\"actions\":\"}; first=${first%%,*}
zeros=$(yes 0, | head -n 199000 | tr -d '\n')
printf '%s\n' "${proof/\"actions\":\"$first,/\"actions\":\"$first,$zeros}" >"$work/padded.json"
"$verify" "$work/padded.json" | grep -q '"ok":true' || fail "the padded proof does not verify: it is not the case it stands for"

game='"$plimbo" --headless --frames 5 --seed 1 --data-dir "$work/data-$RANDOM"'
play='"$plimbo" --headless --data-dir "$work/data-$RANDOM"'
rows=(
  "deep Data file, game|0|LevelPercentageData.json: nested deeper than 64 levels|$game --assets deep-data"
  "deep Data file, checker|1|LevelPercentageData.json: nested deeper than 64 levels|\"\$stages\" deep-data"
  "deep stage file, game|0|Deep.json: nested deeper than 64 levels|$game --assets deep-stage"
  "deep stage file, checker|1|Deep.json: nested deeper than 64 levels|\"\$stages\" deep-stage"
  "70 MiB stage file, game|0|Big.json: 73400320 bytes, larger than the cap of 1 MiB|$game --assets big-stage"
  "70 MiB stage file, checker|1|Big.json: 73400320 bytes, larger than the cap of 1 MiB|\"\$stages\" big-stage"
  "deep proof|1|{\"ok\":false,\"reason\":\"not a run proof: nested deeper than a proof is\"}|\"\$verify\" deep-proof.json"
  "proof with a byte that is no UTF-8|1|{\"ok\":false,\"reason\":\"not a run proof: not JSON|\"\$verify\" utf8-proof.json"
  "verify in 1 MiB|1|{\"ok\":false,\"reason\":\"the checker ran out of memory\"}|\"\$verify\" --memory-mb 1 course-proof.json"
  "verify a proof of a named course|0|\"ok\":true|\"\$verify\" course-proof.json"
  "replay, taps at one instant|0|replay: the run|$play --replay taps.json"
  "watch, a proof padded on one step|0|\"state\":\"GameOver\"|$play --watch-run padded.json"
  "replay, frames beyond the cap|2|frames: not a whole number from 0 to 10000000|$play --replay frames.json"
  "replay, frames beyond its inputs|2|frames: 5000000, more than its inputs allow|$play --replay idle.json"
  "replay, a 60 MiB text|2|error: the replay longtext.json: at byte|$play --replay longtext.json"
  "replay, a 60 MiB number|2|a number longer than 6144 characters|$play --replay longnumber.json"
)

skipped=0
for row in "${rows[@]}"; do
  IFS='|' read -r name status piece command <<<"$row"
  if [ -n "${PLIMBO_UNDER_SANITIZER:-}" ] && [[ "$command" == *--memory-mb* ]]; then
    echo "skipped under the sanitizer: $name"
    skipped=$((skipped + 1))
    continue
  fi
  out=$(
    cd "$work" || exit 125
    [ -n "${PLIMBO_UNDER_SANITIZER:-}" ] || ulimit -v $((100 * 1000 * 1000 / 1024))
    timeout 2 bash -c "$command" 2>&1
  )
  rc=$?
  if [ "$rc" -eq 124 ]; then
    fail "$name: not over within 2 s"
    continue
  fi
  [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, not $status: $(head -c 400 <<<"$out")"
  grep -qF -- "$piece" <<<"$out" || fail "$name: no line with '$piece' in: $(head -c 400 <<<"$out")"
done

if [ "$failures" -eq 0 ]; then echo "hostile inputs: $((${#rows[@]} - skipped)) rows passed, $skipped skipped"; exit 0; fi
exit 1
