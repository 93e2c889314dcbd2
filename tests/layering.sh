#!/usr/bin/env bash
# The engine boundary, checked by folder: a library's headers only in the backend folder that
# wraps it, and each engine folder including nothing above its layer.
#   tests/layering.sh SRC_DIR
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
^verify/                                          verify/ app/
'
# A folder that includes nothing of ours above itself: the folder, then what of ours it may include.
downward='
platform/core/   ^platform/core/
'
ours='^(platform|flow|input|player|score|stage|gimmicks|presentation|ui|online|scenes|proof|verify|app)/'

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
    }'
