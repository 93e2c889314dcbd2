#!/usr/bin/env bash
# Every source that the browser build compiles and that needs no library but nlohmann-json is
# checked against the browser's compiler and standard library (Debian's emscripten: clang 14,
# libc++ 14), which lack some of C++20 that the desktop's has (<ranges> algorithms, <stop_token>,
# floating-point <charconv>, ...). Skips (77) where emscripten is not installed.
#   tests/web_portability.sh SRC_DIR [GENERATED_DIR]   (the headers the build makes, if any)
set -uo pipefail
src=${1:?usage: web_portability.sh SRC_DIR [GENERATED_DIR]}
generated=${2:-}
command -v em++ >/dev/null || { echo "em++ is not installed (scripts/setup.sh --web): skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/include"
ln -s /usr/include/nlohmann "$work/include/nlohmann"
export NODE_PATH=/usr/share/nodejs
cd "$src" || exit 2
files=$(ls flow/*.cpp input/*.cpp player/*.cpp score/*.cpp stage/*.cpp gimmicks/*.cpp sim/*.cpp save/*.cpp \
           session/*.cpp presentation/*.cpp \
           ui/*.cpp online/*.cpp scenes/*.cpp app/*.cpp platform/core/*.cpp platform/engine/*.cpp \
           platform/render/*.cpp platform/ui/*.cpp platform/audio/*.cpp 2>/dev/null |
        grep -v '^platform/engine/Host\.cpp$')
printf '%s\n' $files | xargs -P 4 -I{} sh -c \
  'em++ -std=c++20 -fsyntax-only -fexceptions -Wno-deprecated-experimental-coroutine -DPLIMBO_NO_THREADS \
        -DPLIMBO_NO_PROGRAMS -DPLIMBO_NO_PARSE_CLIENT -DPLIMBO_ASSETS_DIR=\"assets\" -I. ${1:+-I"$1"} -isystem "$0/include" {} \
     >"$0/$(echo {} | tr / _).log" 2>&1 || echo {} >>"$0/failed"' "$work" "$generated"
if [ -s "$work/failed" ]; then
  for f in $(cat "$work/failed"); do
    echo "FAIL: src/$f does not build for the browser:"
    grep -v '^em++' "$work/$(echo "$f" | tr / _).log" | grep -m 3 'error:'
  done
  exit 1
fi
echo "$(printf '%s\n' $files | wc -l) sources build for the browser"
