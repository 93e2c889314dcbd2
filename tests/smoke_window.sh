#!/usr/bin/env bash
# The real program in a real window under Xvfb: about 3 seconds of autoplay, then a screenshot.
set -euo pipefail
plimbo=$1
png_check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a -s "-screen 0 720x1280x24" \
  "$plimbo" --autoplay --frames 180 --data-dir "$work/data" --screenshot "$work/shot.png"
"$png_check" "$work/shot.png"
