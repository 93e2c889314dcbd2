#!/usr/bin/env bash
# Hostile inputs: every one here ends within 2 s and 100 MB, with its exit status and one line
# that names what is wrong.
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

game='"$plimbo" --headless --frames 5 --seed 1 --data-dir "$work/data-$RANDOM"'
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
