#!/usr/bin/env bash
# The engine boundary, checked by folder: a library's headers only in the backend folder that
# wraps it, and each engine folder including nothing above its layer.
#   tests/layering.sh SRC_DIR
set -uo pipefail
src=${1:?usage: layering.sh SRC_DIR}
cd "$src" || exit 2

# header (extended regex on the name between <> or "")     the only folders that may include it
rules=(
  '^SDL2?/|^SDL(_[a-z]+)?\.h$|^begin_code\.h$'              'platform/sdl/'
  '^fontconfig/'                                             'platform/sdl/'
  '^box2d/'                                                  'platform/physics/'
  '^sqlite3(ext)?\.h$'                                       'platform/services/'
  '^curl/'                                                   'platform/net/'
  '^emscripten(\.h$|/)'                                      'platform/web/'
  # the backends are chosen by the program, never by the game or the portable engine
  '^platform/(sdl|headless|net|web)/'                        'platform/sdl/ platform/headless/ platform/net/ platform/web/ app/ main.cpp'
  # the game is below the program
  '^app/'                                                    'app/ main.cpp'
)
# folders that include nothing above themselves: (folder, what it may include of ours)
downward=(
  'platform/core/'   '^platform/core/'
)

failures=0
while IFS= read -r line; do
  file=${line%%:*}; rest=${line#*:}; number=${rest%%:*}; text=${rest#*:}
  header=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"].*/\1/' <<<"$text")
  for ((i = 0; i < ${#rules[@]}; i += 2)); do
    grep -qE "${rules[i]}" <<<"$header" || continue
    allowed=0
    for folder in ${rules[i + 1]}; do
      [[ $file == "$folder"* ]] && allowed=1
    done
    if [ "$allowed" = 0 ]; then
      echo "FAIL: src/$file:$number includes <$header>, which belongs only in: ${rules[i + 1]}"
      failures=$((failures + 1))
    fi
  done
  for ((i = 0; i < ${#downward[@]}; i += 2)); do
    [[ $file == "${downward[i]}"* ]] || continue
    # standard and third-party headers have no folder of ours in front
    [[ $header == */* && $header =~ ^(platform|flow|input|player|score|stage|gimmicks|presentation|ui|online|scenes|app)/ ]] || continue
    if ! grep -qE "${downward[i + 1]}" <<<"$header"; then
      echo "FAIL: src/$file:$number includes \"$header\": ${downward[i]} depends on nothing above it"
      failures=$((failures + 1))
    fi
  done
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' --include='*.h' --include='*.hpp' \
           --include='*.cpp' --include='*.cc' --include='*.c' . | sed 's#^\./##')

[ "$failures" -eq 0 ] && echo "every include is in its layer"
exit $((failures > 0))
