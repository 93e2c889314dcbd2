#!/usr/bin/env bash
# Hostile replays and run proofs, made from a real recorded session: each must end within 2 s and
# 100 MB of resident memory, with its exit status and a line that says what it was.
#
#   tests/hostile_replays.sh PLIMBO PLIMBO_VERIFY
#
# A sanitizer build reserves terabytes of address space and pads every allocation, so under one
# the memory bound is not checked (the time bound still is).
set -uo pipefail
plimbo=${1:?usage: hostile_replays.sh PLIMBO PLIMBO_VERIFY}
verify=${2:?usage: hostile_replays.sh PLIMBO PLIMBO_VERIFY}
seconds=2
max_kib=$((100 * 1000 * 1000 / 1024))  # 100 MB, as /usr/bin/time counts (KiB)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

measure_memory=1
if [ -n "${PLIMBO_SANITIZE:-}" ] || ldd "$plimbo" 2>/dev/null | grep -q -E 'libasan|libclang_rt\.asan' ||
  [ ! -x /usr/bin/time ]; then
  measure_memory=0
  echo "note: resident memory is not measured (a sanitizer build, or no /usr/bin/time)"
fi

# A session the bot plays to a game over, with a person's reaction time so that it ends.
"$plimbo" --headless --seed 1 --autoplay --bot-reaction 0.12 --bot-noise 0.02 --until-game-over --lang en \
  --record "$work/run.json" --proof "$work/proof.json" --data-dir "$work/recorded" >/dev/null 2>&1 ||
  { echo "FAIL: the session to start from was not recorded"; exit 1; }
[ -s "$work/proof.json" ] || { echo "FAIL: the recorded session wrote no proof"; exit 1; }

# The replay's first line holds every field before the inputs; one input a line follows.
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

# name | arguments | exit status | a piece of the output (standard output and error together)
rows=(
  "taps at one instant|--headless --replay $work/taps.json|0|replay: the run"
  "proof padded on one step|--headless --watch-run $work/padded.json|0|\"state\":\"GameOver\""
  "frames beyond the cap|--headless --replay $work/frames.json|2|error: the replay $work/frames.json: frames: not a whole number from 0 to 10000000"
  "frames beyond the inputs|--headless --replay $work/idle.json|2|error: the replay $work/idle.json: frames: 5000000, more than its inputs allow"
  "a 60 MiB text|--headless --replay $work/longtext.json|2|error: the replay $work/longtext.json: at byte"
  "a 60 MiB number|--headless --replay $work/longnumber.json|2|a number longer than 6144 characters"
)

n=0
for row in "${rows[@]}"; do
  IFS='|' read -r name args status piece <<<"$row"
  n=$((n + 1))
  data="$work/data$n"
  # shellcheck disable=SC2086
  if [ "$measure_memory" = 1 ]; then
    timeout "$seconds" /usr/bin/time -f %M -o "$work/kib" "$plimbo" $args --data-dir "$data" >"$work/out" 2>&1
  else
    timeout "$seconds" "$plimbo" $args --data-dir "$data" >"$work/out" 2>&1
  fi
  rc=$?
  if [ "$rc" -eq 124 ]; then fail "$name: still running after $seconds s"; continue; fi
  [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, not $status: $(grep -m1 'error' "$work/out")"
  grep -q -F -- "$piece" "$work/out" || fail "$name: the output does not say \"$piece\": $(grep -m1 -E 'error|replay' "$work/out")"
  if [ "$measure_memory" = 1 ]; then
    kib=$(tail -n 1 "$work/kib")
    [ "$kib" -le "$max_kib" ] 2>/dev/null || fail "$name: $kib KiB resident, over 100 MB"
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all ${#rows[@]} hostile inputs ended within $seconds s"
