#!/usr/bin/env bash
# Fixed-seed headless autoplay runs whose summary line and stderr must not change unless the
# game's behaviour is meant to change. A refactoring proves itself by leaving these untouched.
#
#   tests/golden_autoplay.sh PLIMBO [GOLDEN_DIR]            compare against the stored runs
#   tests/golden_autoplay.sh --update PLIMBO [GOLDEN_DIR]   rewrite the stored runs
#   PLIMBO_GOLDEN_UPDATE=1 ctest -R golden_autoplay         the same, from a build folder
#   PLIMBO_GOLDEN_SEEDS="1" tests/golden_autoplay.sh ...     only these seeds' runs
#
# Rewrite only for an intended change of behaviour, and say why in that commit.
set -uo pipefail
update=${PLIMBO_GOLDEN_UPDATE:-0}
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
plimbo=${1:?usage: golden_autoplay.sh [--update] PLIMBO [GOLDEN_DIR]}
golden=${2:-$(dirname "$0")/golden}
frames=20000
# shellcheck disable=SC2206
seeds=(${PLIMBO_GOLDEN_SEEDS:-1 2 3})
# name suffix=arguments. The bot at its best climbs every level; with a person's reaction time
# and timing noise it dies, so the runs go through game overs, revives and restarts as well.
variants=("=" "human=--bot-reaction 0.12 --bot-noise 0.02" "ad-fail-play=--ad-fail-play --bot-reaction 0.12 --bot-noise 0.02")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

name_of() { local suffix=${2%%=*}; echo "seed$1${suffix:+-$suffix}"; }
args_of() { echo "${1#*=}"; }

# The runs are independent (each its own data folder), so they run side by side.
pids=()
for seed in "${seeds[@]}"; do
  for variant in "${variants[@]}"; do
    name=$(name_of "$seed" "$variant")
    # --lang keeps the run independent of the machine's locale.
    # shellcheck disable=SC2046
    "$plimbo" --headless --autoplay --frames "$frames" --seed "$seed" --lang en $(args_of "$variant") \
      --data-dir "$work/$name.data" >"$work/$name.json" 2>"$work/$name.stderr" &
    pids+=("$!:$name")
  done
done

failures=0
for entry in "${pids[@]}"; do
  pid=${entry%%:*}; name=${entry#*:}
  if ! wait "$pid"; then
    echo "FAIL: $name: the run exited with an error"; failures=$((failures + 1))
  fi
done

if [ "$update" = 1 ]; then
  mkdir -p "$golden"
  for seed in "${seeds[@]}"; do
    for variant in "${variants[@]}"; do
      name=$(name_of "$seed" "$variant")
      cp "$work/$name.json" "$work/$name.stderr" "$golden/"
    done
  done
  echo "rewrote the golden runs in $golden"
  exit $((failures > 0))
fi

# The board answers a score once it has replayed the run's proof, on a worker: where those two
# lines fall among the game's own depends on how fast the machine replays (an instrumented build
# on busy cores takes seconds). They are compared in their own order, the rest in theirs.
answer='^(スコアが更新されました|PushedScore : )'
split_answers() {
  grep -Ev "$answer" "$1" >"$2.game"
  grep -E "$answer" "$1" >"$2.answers"
}

for seed in "${seeds[@]}"; do
  for variant in "${variants[@]}"; do
    name=$(name_of "$seed" "$variant")
    for ext in json stderr; do
      if [ ! -f "$golden/$name.$ext" ]; then
        echo "FAIL: $golden/$name.$ext is missing (run with --update to create it)"
        failures=$((failures + 1))
        continue
      fi
      parts=("")
      if [ "$ext" = stderr ]; then
        split_answers "$golden/$name.$ext" "$work/golden-$name"
        split_answers "$work/$name.$ext" "$work/run-$name"
        parts=(.game .answers)
      fi
      for part in "${parts[@]}"; do
        if [ -z "$part" ]; then
          expected="$golden/$name.$ext"; got="$work/$name.$ext"
        else
          expected="$work/golden-$name$part"; got="$work/run-$name$part"
        fi
        if ! cmp -s "$expected" "$got"; then
          echo "FAIL: $name.$ext${part:+ ($part)} differs from the golden run:"
          diff -u "$expected" "$got" | head -n 40
          failures=$((failures + 1))
        fi
      done
    done
  done
done

[ "$failures" -eq 0 ] && echo "golden autoplay runs unchanged"
exit $((failures > 0))
