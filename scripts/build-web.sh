#!/usr/bin/env bash
# Builds the browser version into build-web/ (index.html, plimbo.js, plimbo.wasm, plimbo.data).
#
# The libraries the game links are built for wasm from Debian's own source packages, once, into
# a cache keyed by their source versions, the compiler and the recipe below
# (~/.cache/plimbo/web-deps-<key>; build-web/deps points at it). Later runs reuse it and only
# rebuild the game. The machine's apt configuration is never touched: the source lists live
# under build-web/apt.
#
#   scripts/build-web.sh            build (deps when missing, then the game)
#   PLIMBO_JOBS=N                   parallel jobs (default: every core)
#   PLIMBO_WEB_OUT=DIR              another output folder (default build-web)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
out="${PLIMBO_WEB_OUT:-$root/build-web}"
jobs="${PLIMBO_JOBS:-$(nproc)}"
cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/plimbo"

say() { echo "build-web: $*"; }

# Emscripten's JavaScript passes need Debian's node-acorn; a Node.js from elsewhere does not look
# in Debian's module folder by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

"$root/scripts/setup.sh" --web

mkdir -p "$out"
out="$(cd "$out" && pwd)"

# Private apt state: deb-src entries copied from the machine's own sources.
apt_dir="$out/apt"
APT=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
     -o "Dir::State::Lists=$apt_dir/lists" -o Debug::NoLocking=1)
refresh_source_lists() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/parts"
  : >"$apt_dir/parts/src.sources"
  # Debian's own archives only: a third-party repository need not publish sources.
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$apt_dir/parts/src.sources"
  fi
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb +(\[[^]]*\] +)?https?://[^ ]*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      >"$apt_dir/parts/src.list" || true
  fi
  say "reading Debian's source package lists"
  apt-get "${APT[@]}" update -qq
}
if ! compgen -G "$apt_dir/lists/*Sources*" >/dev/null ||
   [ -n "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime +1 -print -quit)" ]; then
  refresh_source_lists
fi

source_packages=(libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer box2d sqlite3)

# "pkg version" per line, as apt would fetch them now.
source_versions() {
  for p in "${source_packages[@]}"; do
    local dsc
    dsc="$(apt-get "${APT[@]}" source --print-uris -qq "$p" 2>/dev/null | awk '{print $2}' | grep '\.dsc$' | head -1)"
    [ -n "$dsc" ] || { echo "build-web: error: no source package $p in Debian's lists" >&2; return 1; }
    echo "$p ${dsc%.dsc}"
  done
}

# The recipe: every library the game links, static, for wasm, installed into one prefix.
# Anything changed here changes the cache key.
build_deps() {
  local src="$1" work="$2" prefix="$3"
  # Optimisation comes from the Release flags only: the configure checks then link unoptimised,
  # which is most of a cold build's time.
  local common=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_INSTALL_PREFIX=$prefix" "-DCMAKE_PREFIX_PATH=$prefix"
                "-DCMAKE_FIND_ROOT_PATH=$prefix" -Wno-dev)
  cmake_lib() {
    local name="$1" dir="$2"; shift 2
    say "building $name"
    emcmake cmake -S "$dir" -B "$work/$name" "${common[@]}" "$@" >"$work/$name.log" 2>&1 &&
      cmake --build "$work/$name" -j"$jobs" >>"$work/$name.log" 2>&1 &&
      cmake --install "$work/$name" >>"$work/$name.log" 2>&1 ||
      { tail -n 30 "$work/$name.log" >&2; echo "build-web: error: building $name failed (log: $work/$name.log)" >&2; return 1; }
  }
  cmake_lib sdl2 "$src"/SDL2-* -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF
  cmake_lib freetype "$src"/freetype-* -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
  cmake_lib sdl2_ttf "$src"/SDL2_ttf-* -DBUILD_SHARED_LIBS=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DSDL2TTF_SAMPLES=OFF
  cmake_lib sdl2_image "$src"/SDL2_image-* -DBUILD_SHARED_LIBS=OFF -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_SAMPLES=OFF
  cmake_lib sdl2_mixer "$src"/SDL2_mixer-* -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_SAMPLES=OFF
  cmake_lib box2d "$src"/box2d-* -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_DOCS=OFF

  # The source package has no amalgamation; its own build makes one (a native tclsh step).
  say "building sqlite3"
  local sq="$work/sqlite3"
  mkdir -p "$sq" "$prefix/include" "$prefix/lib"
  (cd "$sq" && "$(ls -d "$src"/sqlite3-*/ | head -1)configure" --disable-tcl >configure.log 2>&1 &&
    make sqlite3.c >make.log 2>&1) || { echo "build-web: error: making the SQLite amalgamation failed ($sq)" >&2; return 1; }
  emcc -O2 -c "$sq/sqlite3.c" -o "$sq/sqlite3.o" -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -DSQLITE_OMIT_DEPRECATED
  emar rcs "$prefix/lib/libsqlite3.a" "$sq/sqlite3.o"
  cp "$sq/sqlite3.h" "$sq/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$sq/sqlite3.h" "$prefix/include/"

  # nlohmann-json is headers only: Debian's own copy, with its CMake package files.
  say "copying nlohmann-json"
  mkdir -p "$prefix/share/cmake"
  cp -r /usr/include/nlohmann "$prefix/include/"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}

versions="$(source_versions)"
key="$( { echo "$versions"; emcc --version | head -1; declare -f build_deps; } | sha256sum | cut -c1-16)"
deps="$cache_root/web-deps-$key"

if [ -f "$deps/.complete" ]; then
  say "reusing the built libraries in $deps"
else
  say "building the libraries once into $deps"
  start=$SECONDS
  stage="$cache_root/web-deps-$key.partial.$$"
  rm -rf "$stage"
  mkdir -p "$stage/src" "$stage/work" "$stage/prefix"
  (cd "$stage/src" && for p in "${source_packages[@]}"; do
     apt-get "${APT[@]}" source --download-only -qq "$p" 2>&1 | grep -v 'unsandboxed' >&2 || true
   done)
  if [ "$(ls "$stage"/src/*.dsc 2>/dev/null | wc -l)" -ne "${#source_packages[@]}" ]; then
    echo "build-web: error: downloading the sources failed" >&2
    exit 1
  fi
  for t in "$stage"/src/*.orig.tar.*; do tar -xf "$t" -C "$stage/src"; done
  build_deps "$stage/src" "$stage/work" "$stage/prefix"
  echo "$versions" >"$stage/prefix/VERSIONS"
  mkdir -p "$cache_root"
  rm -rf "$deps"
  mv "$stage/prefix" "$deps"
  touch "$deps/.complete"
  rm -rf "$stage"
  say "libraries built in $((SECONDS - start)) s"
fi
ln -sfn "$deps" "$out/deps"

# The app's icons, drawn by the game's own icon tool, which runs natively: the desktop build's when
# there is one (PLIMBO_ICON_TOOL, or build/), else one built for this folder alone.
icon_tool="${PLIMBO_ICON_TOOL:-}"
[ -n "$icon_tool" ] || [ ! -x "$root/build/tools/plimbo-icon" ] || icon_tool="$root/build/tools/plimbo-icon"
if [ -z "$icon_tool" ]; then
  say "building the icon tool"
  cmake -S "$root" -B "$out/native" -DPLIMBO_TESTS=OFF -DPLIMBO_BENCH=OFF >"$out/native-configure.log" 2>&1 ||
    { cat "$out/native-configure.log" >&2; exit 1; }
  cmake --build "$out/native" -j"$jobs" --target plimbo-icon >"$out/native-build.log" 2>&1 ||
    { tail -n 30 "$out/native-build.log" >&2; exit 1; }
  icon_tool="$out/native/tools/plimbo-icon"
fi
for size in 192 512; do
  if [ ! -f "$out/icon-$size.png" ] || [ "$icon_tool" -nt "$out/icon-$size.png" ]; then
    # Headless: the tool draws offscreen, whatever display the machine has.
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$icon_tool" "$out/icon-$size.png" "$size" >/dev/null ||
      { echo "build-web: error: drawing the $size px icon failed" >&2; exit 1; }
  fi
done

say "building the game"
# A game build configured against other libraries starts afresh: CMake keeps their paths.
if [ "$(cat "$out/game/.deps-key" 2>/dev/null)" != "$key" ]; then
  rm -rf "$out/game"
  mkdir -p "$out/game"
  echo "$key" >"$out/game/.deps-key"
fi
emcmake cmake -S "$root" -B "$out/game" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=$deps" \
  "-DCMAKE_FIND_ROOT_PATH=$deps" "-DPLIMBO_WEB_OUT=$out" -DPLIMBO_TESTS=OFF -DPLIMBO_BENCH=OFF >"$out/game-configure.log" 2>&1 ||
  { cat "$out/game-configure.log" >&2; exit 1; }
# With the program that prints the portable maths' bits, for the web tests to hold against the
# desktop's (a second small link).
cmake --build "$out/game" -j"$jobs" --target plimbo plimbo_portable_bits
say "done: serve it with scripts/serve-web.sh, then open the address it prints"
