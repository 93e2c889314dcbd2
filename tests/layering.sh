#!/usr/bin/env bash
# The layers, checked by folder: a library's headers only in the backend folder that wraps it, each
# folder including nothing above its layer, and each CMake target built from its own folders and
# linking nothing above it.
#   tests/layering.sh SRC_DIR        (the project's CMakeLists.txt is read from SRC_DIR/..)
set -uo pipefail
src=${1:?usage: layering.sh SRC_DIR}
cd "$src" || exit 2

# One line a rule: the header (an extended regex on the name between <> or ""), then the only
# folders (prefixes of a path under src/) that may include it.
rules='
^SDL2?/|^SDL(_[a-z]+)?\.h$|^begin_code\.h$         platform/sdl/
^fontconfig/                                      platform/sdl/
^box2d/                                           platform/physics/
^sqlite3(ext)?\.h$                                platform/services/
^curl/                                            platform/net/
^emscripten(\.h$|/)                               platform/web/
^platform/(sdl|headless|net|web)/                 platform/sdl/ platform/headless/ platform/net/ platform/web/ app/ verify/ main.cpp
^app/                                             app/ main.cpp
^editor/                                          editor/ app/
^verify/                                          verify/ app/
'
# What decides a run (the simulation, plimbo_sim) may use the portable engine but its sound and
# the backends' common face; the game above it may use all of the portable engine. Neither may
# use a backend itself (the rules above).
engine_sim='platform/(core|engine|physics|render|ui|services)/'
engine_game='platform/((core|engine|physics|render|ui|services|audio)/|Backend\.h$)'
sim='input/|player/|gimmicks/|stage/|score/|flow/|sim/|proof/'
# A folder that includes nothing of ours above itself: the folder, then what of ours it may include.
# The simulation from the bottom up: the input action; the player; the obstacles and the course
# built of them; the score; the run's states; the scene of it all. Then the game: saved data;
# sounds, effects and colours; the interface; the online services; the session around a run; the
# scenes; the stage editor over them.
downward="
platform/core/   ^platform/core/
input/           ^($engine_sim|input/)
player/          ^($engine_sim|input/|player/)
gimmicks/        ^($engine_sim|gimmicks/)
stage/           ^($engine_sim|gimmicks/|stage/)
score/           ^($engine_sim|input/|player/|score/)
flow/            ^($engine_sim|input/|player/|gimmicks/|stage/|score/|flow/)
proof/           ^($engine_sim|proof/)
sim/             ^($engine_sim|$sim)
save/            ^($engine_game|proof/|save/)
presentation/    ^($engine_game|$sim|presentation/)
ui/              ^($engine_game|$sim|save/|presentation/|ui/)
online/          ^($engine_game|$sim|save/|presentation/|ui/|online/)
session/         ^($engine_game|$sim|save/|presentation/|ui/|online/|session/)
scenes/          ^($engine_game|$sim|save/|presentation/|ui/|online/|session/|scenes/)
verify/          ^($engine_sim|$sim|platform/headless/|verify/)
editor/          ^($engine_game|$sim|save/|presentation/|ui/|online/|session/|scenes/|editor/)
"
ours='^(platform|flow|input|player|score|stage|gimmicks|sim|proof|save|session|presentation|ui|online|scenes|verify|editor|app)/'

status=0
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' --include='*.h' --include='*.hpp' \
  --include='*.cpp' --include='*.cc' --include='*.c' . |
  awk -v rules="$rules" -v downward="$downward" -v ours="$ours" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (split(lines[i], f, /[ \t]+/) < 2) continue
        r++; pattern[r] = f[1]; allowed[r] = ""
        for (k = 2; k in f; k++) if (f[k] != "") allowed[r] = allowed[r] (allowed[r] == "" ? "" : " ") f[k]
      }
      n = split(downward, lines, "\n")
      for (i = 1; i <= n; i++) {
        if (split(lines[i], f, /[ \t]+/) < 2) continue
        d++; folder[d] = f[1]; keep[d] = f[2]
      }
    }
    {
      # ./path:line:text
      line = $0; sub(/^\.\//, "", line)
      file = line; sub(/:.*/, "", file)
      rest = line; sub(/^[^:]*:/, "", rest)
      number = rest; sub(/:.*/, "", number)
      header = rest; sub(/^[^:]*:/, "", header)
      sub(/^[^<"]*[<"]/, "", header); sub(/[>"].*$/, "", header)
      for (i = 1; i <= r; i++) {
        if (header !~ pattern[i]) continue
        ok = 0; m = split(allowed[i], a, " ")
        for (k = 1; k <= m; k++) if (index(file, a[k]) == 1) ok = 1
        if (!ok) { printf "FAIL: src/%s:%s includes <%s>, which belongs only in: %s\n", file, number, header, allowed[i]; bad++ }
      }
      for (i = 1; i <= d; i++) {
        if (index(file, folder[i]) != 1 || header !~ ours || header ~ keep[i]) continue
        printf "FAIL: src/%s:%s includes \"%s\": %s depends on nothing above it\n", file, number, header, folder[i]; bad++
      }
    }
    END {
      if (bad) exit 1
      print "every include is in its layer"
    }' || status=1

# One line a target: the target, the folders under src/ its sources come from, and the targets of
# ours it may link, the first of them required: the simulation on the engine alone, the game on the
# simulation, the program on the game, the backends and the verifier (whose proof player shows runs).
targets='
plimbo_sim    flow input player score stage gimmicks sim proof    : plimbo_engine
plimbo_game   save session presentation ui online scenes          : plimbo_sim
plimbo_app    app editor                                          : plimbo_game plimbo_sdl plimbo_headless plimbo_net plimbo_verify
'
cmake=../CMakeLists.txt
if [ ! -f "$cmake" ]; then
  echo "FAIL: $cmake is missing"
  exit 1
fi
# The build file one command a line, comments gone.
commands=$(sed 's/#.*$//' "$cmake" | tr '\n' ' ' | tr ')' '\n')
# The source folders of a target: those its add_library's variable globs.
folders_of() {
  local var
  var=$(printf '%s\n' "$commands" | sed -nE "s/.*add_library\($1[[:space:]]+STATIC[[:space:]]+\\$\{([A-Z_]+)\}.*/\1/p" | head -n1)
  [ -n "$var" ] || return
  printf '%s\n' "$commands" | grep -E "file\(GLOB[[:space:]]+$var[[:space:]]" | grep -oE 'src/[a-z]+/\*\.cpp' |
    sed -E 's#src/([a-z]+)/.*#\1#' | sort -u
}
links_of() {
  printf '%s\n' "$commands" | grep -E "target_link_libraries\($1[[:space:]]" | grep -oE 'plimbo_[a-z]+' | grep -vx "$1" | sort -u
}
while read -r target rest; do
  [ -n "$target" ] || continue
  wanted=$(echo "${rest%%:*}" | tr ' ' '\n' | sed '/^$/d' | sort -u)
  allowed=$(echo "${rest#*:}" | tr ' ' '\n' | sed '/^$/d')
  required=$(echo "$allowed" | head -n1)
  have=$(folders_of "$target")
  if [ "$have" != "$wanted" ]; then
    echo "FAIL: $target is built from src/{$(echo $have | tr ' ' ,)}, not src/{$(echo $wanted | tr ' ' ,)}"
    status=1
  fi
  links=$(links_of "$target")
  if ! echo "$links" | grep -qx "$required"; then
    echo "FAIL: $target does not link $required"
    status=1
  fi
  for l in $links; do
    if ! echo "$allowed" | grep -qx "$l"; then
      echo "FAIL: $target links $l; it may link only: $(echo $allowed)"
      status=1
    fi
  done
done <<<"$targets"
[ "$status" -eq 0 ] && echo "every target is built from its own folders and links only below itself"
exit "$status"
