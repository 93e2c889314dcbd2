#!/usr/bin/env bash
# Mutates the shipped stage data and checks that neither the game nor the stage checker breaks on
# it, and that they agree on it.
#
#   tools/mutation_probe.sh [COUNT] [JOBS] [SEED]     (defaults: 3000 mutants, nproc jobs, seed 1)
#
# Each mutant is one changed file among the stages, the stage index, the gimmick list and the level
# weights: flipped bits, a cut, an extreme number (1e20, 1e300, -1, ...), a parameter text that is
# nearly a number (nan, inf, 0x10, ...), a value of another type, an entry repeated up to 40,000
# times, a key left out. With the sanitizer build (build-sanitize, built here if needed) each
# mutant is
#   - played headless for 600 frames by the autoplayer, under a timeout;
#   - checked by plimbo-stages, under a timeout;
# and counts against the game when either crashes, hangs or prints a sanitizer report, or when
# the checker's verdict (faults or none) differs from the game's (an error line or none). The
# figures are printed at the end; the mutants that failed stay in WORK (default
# build-sanitize/mutation-probe) with their output, for replaying by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-3000}"
jobs="${2:-$(nproc)}"
seed="${3:-1}"
build=build-sanitize
work="${PLIMBO_PROBE_WORK:-$build/mutation-probe}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPLIMBO_SANITIZE=address,undefined -DPLIMBO_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target plimbo plimbo-stages >/dev/null

rm -rf "$work"
mkdir -p "$work/results" "$work/kept"
work=$(cd "$work" && pwd)
python3 tools/mutation_probe.py generate assets "$work" "$count" "$seed"

export PLIMBO="$PWD/$build/plimbo" CHECKER="$PWD/$build/tools/plimbo-stages" ASSETS="$PWD/assets" WORK="$work"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_AUDIODRIVER=dummy

probe_one() {
  local id="$1" dir="$WORK/run-$1"
  read -r file kind bytes <"$WORK/mutants/$id.meta"
  mkdir -p "$dir"
  cp -al "$ASSETS" "$dir/assets"
  rm "$dir/assets/$file"  # a hard link: writing through it would change the shipped file
  cp "$WORK/mutants/$id.bin" "$dir/assets/$file"

  local start end game_rc=0 checker_rc=0
  start=$(date +%s.%N)
  timeout -k 5 120 "$PLIMBO" --headless --autoplay --frames 600 --seed 7 --lang en --assets "$dir/assets" \
    --data-dir "$dir/data" >"$dir/game.out" 2>"$dir/game.err" || game_rc=$?
  end=$(date +%s.%N)
  timeout -k 5 60 "$CHECKER" "$dir/assets" >"$dir/checker.out" 2>"$dir/checker.err" || checker_rc=$?

  local sanitizer='(ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer)'
  local game_crash=0 game_hang=0 game_san=0 checker_crash=0 checker_hang=0 checker_san=0 disagree=0
  [ "$game_rc" = 124 ] || [ "$game_rc" = 137 ] && game_hang=1
  [ "$game_hang" = 0 ] && [ "$game_rc" != 0 ] && game_crash=1
  grep -qE "$sanitizer" "$dir/game.err" && game_san=1
  [ "$checker_rc" = 124 ] || [ "$checker_rc" = 137 ] && checker_hang=1
  [ "$checker_hang" = 0 ] && [ "$checker_rc" -gt 1 ] && checker_crash=1
  grep -qE "$sanitizer" "$dir/checker.err" && checker_san=1

  local game=clean checker=clean
  grep -q '^error: ' "$dir/game.err" && game=error
  [ "$checker_rc" = 1 ] && checker=faults
  if [ "$game_rc" = 0 ] && [ "$checker_rc" -le 1 ]; then
    [ "$game" = error ] && [ "$checker" = clean ] && disagree=1
    [ "$game" = clean ] && [ "$checker" = faults ] && disagree=1
  fi
  printf 'id=%s file=%s kind=%s bytes=%s game=%s checker=%s game_rc=%s checker_rc=%s game_seconds=%.1f game_crash=%s game_hang=%s game_sanitizer=%s checker_crash=%s checker_hang=%s checker_sanitizer=%s disagree=%s\n' \
    "$id" "$file" "$kind" "$bytes" "$game" "$checker" "$game_rc" "$checker_rc" "$(echo "$end - $start" | bc)" \
    "$game_crash" "$game_hang" "$game_san" "$checker_crash" "$checker_hang" "$checker_san" "$disagree" \
    >"$WORK/results/$id.result"
  if [ $((game_crash + game_hang + game_san + checker_crash + checker_hang + checker_san + disagree)) -gt 0 ]; then
    rm -rf "$dir/assets"
    cp "$WORK/mutants/$id.bin" "$dir/mutant"
    echo "$file" >"$dir/mutant.path"
    mv "$dir" "$WORK/kept/$id"
  else
    rm -rf "$dir"
  fi
}
export -f probe_one

# The unchanged assets first: they must pass both, or every verdict below would mean nothing.
"$CHECKER" "$ASSETS" >/dev/null || { echo "error: the shipped assets do not pass the checker" >&2; exit 1; }
if "$PLIMBO" --headless --autoplay --frames 600 --seed 7 --lang en --data-dir "$work/baseline" 2>&1 >/dev/null | grep -q '^error: '; then
  echo "error: the game logs an error on the shipped assets" >&2
  exit 1
fi

started=$(date +%s)
ls "$work/mutants" | sed -n 's/\.meta$//p' | xargs -P "$jobs" -I{} bash -c 'probe_one "$@"' _ {}
echo "wall time: $(( $(date +%s) - started )) s with $jobs jobs"
python3 tools/mutation_probe.py report "$work"
