#!/usr/bin/env bash
# The stage editor in a real window: a new stage of level 2 made by mouse and keyboard, saved, and
# then met by the game on the same assets.
#   tests/editor_window.sh PLIMBO
set -euo pipefail
plimbo=${1:?usage: editor_window.sh PLIMBO}
command -v xdotool >/dev/null || { echo "SKIP: no xdotool"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$(dirname "$0")/../assets" "$work/assets"

# The editor's window once it is up (a second more for its first frames); the test fails without it.
editor_window() {  # EDITOR_PID
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --name "Plimbo stage editor" 2>/dev/null | head -n1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "FAIL: no editor window" >&2; kill "$1"; exit 1; }
  sleep 1
  echo "$win"
}

run() {
  "$plimbo" --editor L2_Made --assets "$work/assets" --lang en --frames 1500 --screenshot "$work/editor.png" &
  local editor=$! win
  win=$(editor_window "$editor")
  # The window is 720 x 1280: canvas point (x, y) is at (x * 2/3, 1280 - y * 2/3).
  xdotool mousemove --window "$win" 696 33 click 1 && sleep 0.3     # level +
  xdotool mousemove --window "$win" 607 251 click 1 && sleep 0.3    # the palette's MoveWall
  xdotool mousemove --window "$win" 342 633 click 1 && sleep 0.3    # placed at (1.8, 10)
  # Its block-width handle, at (2.45, 10), dragged in to (2.3, 10): the block 1 wide.
  xdotool mousemove --window "$win" 374 633 mousedown 1 && sleep 0.2
  xdotool mousemove --window "$win" 370 633 && sleep 0.2
  xdotool mousemove --window "$win" 367 633 && sleep 0.2
  xdotool mouseup 1 && sleep 0.3
  sleep 8                                                            # the proof runs meanwhile
  xdotool key --window "$win" ctrl+s && sleep 0.5
  # Not proven yet: the question's Save.
  xdotool mousemove --window "$win" 233 687 click 1 && sleep 0.5
  wait "$editor"
}
export -f run editor_window
run

file="$work/assets/Stages/Main/L2_Made.json"
[ -f "$file" ] || { echo "FAIL: $file was not saved"; exit 1; }
grep -q '"level": 2' "$file" || { echo "FAIL: not level 2:"; cat "$file"; exit 1; }
grep -q '"gimmickName": "MoveWall", "position": \[1.8, 10, 0\]' "$file" || { echo "FAIL: no MoveWall at (1.8, 10):"; cat "$file"; exit 1; }
grep -q '"initData": \["False", "1", "0.45",' "$file" || { echo "FAIL: the handle did not make the block 1 wide:"; cat "$file"; exit 1; }
[ -s "$work/editor.png" ] || { echo "FAIL: no picture of the editor"; exit 1; }

# Leaving with unsaved changes asks first, in the editor's own question: Escape and closing the
# window alike. Discard leaves at once and the file stays as saved; Save (and then Save anyway, the
# new level not being proven) writes the change before leaving.
saved=$(cat "$file")
leave() {  # how to leave, then the button pressed: discard or save
  "$plimbo" --editor L2_Made --assets "$work/assets" --lang en --frames 1200 --screenshot "$work/leave-$1.png" &
  local editor=$! win
  win=$(editor_window "$editor")
  xdotool mousemove --window "$win" 696 33 click 1 && sleep 0.3     # level +: unsaved
  if [ "$1" = escape ]; then
    xdotool key --window "$win" Escape && sleep 0.5
  else
    xdotool windowactivate --sync "$win" && xdotool key alt+F4 && sleep 0.5
  fi
  kill -0 "$editor" 2>/dev/null || { echo "FAIL: leaving by $1 with unsaved changes did not ask"; exit 1; }
  if [ "$2" = discard ]; then
    xdotool mousemove --window "$win" 360 700 click 1                # the question's Discard
  else
    xdotool mousemove --window "$win" 193 700 click 1 && sleep 0.5   # its Save
    # Save anyway, unless the change was proven by then and the save has left already.
    xdotool mousemove --window "$win" 233 687 click 1 2>/dev/null || true
  fi
  # Well before its 1200 frames: the answer left.
  for _ in $(seq 30); do kill -0 "$editor" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$editor" 2>/dev/null; then kill "$editor"; echo "FAIL: the question's $2 did not leave"; exit 1; fi
  wait "$editor" || true
}
export -f leave
export plimbo work
leave escape discard
[ "$(cat "$file")" = "$saved" ] || { echo "FAIL: Discard changed the saved stage"; exit 1; }
bash "$(dirname "$0")/window/under_wm.sh" bash -c 'leave close save' || exit 1
grep -q '"level": 3' "$file" || { echo "FAIL: Save on the way out did not write the change:"; cat "$file"; exit 1; }
echo "ok: leaving asks: Discard keeps the file as saved, Save writes the change"

# The game plays the saved stage as the course's first group.
data=$(mktemp -d -p "$work")
summary=$("$plimbo" --headless --autoplay --dt 0.02 --frames 1500 --until-game-over --seed 1 --assets "$work/assets" \
  --data-dir "$data" --course L2_Made,L2_Made | tail -n1)
echo "$summary" | grep -q '"gameOvers":0' || { echo "FAIL: the bot did not climb the saved stage: $summary"; exit 1; }
echo "ok: saved $file and climbed it: $summary"

# A run from part way up: from 19.5 the bot is in the second group within two seconds, which from
# the bottom it cannot be; and its plan drawn changes the picture, never the run.
climb() {
  "$plimbo" --headless --autoplay --dt 0.02 --frames 100 --seed 1 --assets "$work/assets" --data-dir "$(mktemp -d -p "$work")" \
    --course L2_Made,L2_Made "$@" 2>/dev/null | tail -n1
}
high=$(climb --start-height 19.5 --screenshot "$work/high.png")
echo "$high" | grep -q '"stage":2' || { echo "FAIL: from 19.5 the run is not in the second group: $high"; exit 1; }
echo "$(climb)" | grep -q '"stage":1' || { echo "FAIL: from the bottom the run left the first group"; exit 1; }
planned=$(climb --start-height 19.5 --show-plan --screenshot "$work/planned.png")
[ "$planned" = "$high" ] || { echo "FAIL: drawing the plan changed the run: $planned against $high"; exit 1; }
! cmp -s "$work/high.png" "$work/planned.png" || { echo "FAIL: --show-plan drew nothing"; exit 1; }
if "$plimbo" --headless --course L2_Made --start-height 21 2>/dev/null; then echo "FAIL: a start above the stage was taken"; exit 1; fi
# Practice from part way up never becomes the player's best: a run that scores and dies leaves
# the data folder's best at 0.
practice=$(mktemp -d -p "$work")
died=$("$plimbo" --headless --autoplay --bot-reaction 0.15 --bot-noise 0.03 --dt 0.02 --frames 3000 --until-game-over \
  --seed 1 --data-dir "$practice" --course L2_Swing,L2_Swing --start-height 19.5 2>/dev/null | tail -n1)
echo "$died" | grep -q '"gameOvers":1' && ! echo "$died" | grep -q '"score":0.0' ||
  { echo "FAIL: the practice run did not score and die: $died"; exit 1; }
after=$("$plimbo" --headless --frames 30 --taps 0.1 --data-dir "$practice" 2>&1)
grep -q '^High Score : 0.00m$' <<<"$after" || { echo "FAIL: a practice run's score became the best: $died"; exit 1; }
echo "ok: played from 19.5: $high"
