#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer for a while (60 s each by default, all at once), in a
# build folder of its own: clang, AddressSanitizer and UndefinedBehaviorSanitizer, and coverage in
# the whole game, not only in the targets.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
#
# Inputs it finds new go to build-fuzz/corpus/<target>/, beside the committed seeds; a crash, a
# sanitizer report or a hang leaves its input in build-fuzz/findings/<target>/ and makes the
# script fail. Commit such an input under tests/fuzz/corpus/<target>/ with the fix, so that the
# suite replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(stage_file stage_index gimmick_list level_weights gimmick_params replay_file run_proof)
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DPLIMBO_SANITIZE=address,undefined -DPLIMBO_FUZZ=ON \
  -DPLIMBO_BENCH=OFF >/dev/null
grep -q '^PLIMBO_HAVE_LIBFUZZER:INTERNAL=1' "$build/CMakeCache.txt" || {
  echo "error: clang++ here has no libFuzzer (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 2
}
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/plimbo-fuzz-}"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run() {
  local t="$1" seconds="$2" build="$3"
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  "$build/tests/fuzz/plimbo-fuzz-$t" "$build/corpus/$t" "tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$t/" >"$build/findings/$t.log" 2>&1 || true
  local runs
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$build/findings/$t.log" | grep -oE '[0-9]+$' || echo "?")
  echo "$t: $runs runs, $(find "$build/corpus/$t" -type f | wc -l) inputs kept, $(find "$build/findings/$t" -type f | wc -l) findings"
}
export -f run
printf '%s\n' "${targets[@]}" | xargs -P "${#targets[@]}" -I{} bash -c 'run "$@"' _ {} "$seconds" "$build"

found=$(find "$build/findings" -mindepth 2 -type f | wc -l)
if [ "$found" -gt 0 ]; then
  echo "findings (logs in $build/findings/<target>.log):"
  find "$build/findings" -mindepth 2 -type f
  exit 1
fi
echo "no findings"
