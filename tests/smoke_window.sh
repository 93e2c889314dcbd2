#!/usr/bin/env bash
# The real program in a real window under Xvfb: about 3 seconds of autoplay, then a screenshot;
# then a short run on the software renderer, which must say so once and keep the display's pace.
set -euo pipefail
plimbo=$1
png_check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No server reset between the program's X connections, and X11 only: see tests/CMakeLists.txt.
SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 timeout 60 xvfb-run -a -s "-screen 0 720x1280x24 -noreset" \
  "$plimbo" --autoplay --frames 180 --data-dir "$work/data" --screenshot "$work/shot.png" 2>"$work/err.txt"
"$png_check" "$work/shot.png"
[ "$(grep -c '^renderer: ' "$work/err.txt")" -eq 1 ] || { echo "FAIL: not one renderer line:"; cat "$work/err.txt"; exit 1; }

SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 timeout 60 xvfb-run -a -s "-screen 0 720x1280x24 -noreset" \
  "$plimbo" --renderer software --frames 30 --data-dir "$work/data2" 2>"$work/err2.txt"
grep -q '^renderer: software (software, asked for)$' "$work/err2.txt" || { echo "FAIL:"; cat "$work/err2.txt"; exit 1; }
grep -q '^frames paced to [0-9]* Hz' "$work/err2.txt" || { echo "FAIL: not paced:"; cat "$work/err2.txt"; exit 1; }
