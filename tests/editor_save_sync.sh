#!/usr/bin/env bash
# The editor's save reaches the disk before it replaces the stage: the new text is written to a
# file beside the stage and synced, and only then renamed over it. A kill at the first sync of the
# stage's files (a crash or a power cut there) must leave the stage as it was and the new text
# whole beside it; a rename before the sync, or no sync, would leave a stage file that a power cut
# can empty.
#   editor_save_sync.sh PLIMBO SYNC_KILL_LIBRARY
set -euo pipefail
plimbo=${1:?usage: editor_save_sync.sh PLIMBO SYNC_KILL_LIBRARY}
shim=${2:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
cp -r "$(dirname "$0")/../assets" "$work/assets"
stage="$work/assets/Stages/Main/L2_Gates.json"
cp "$stage" "$work/before.json"
printf 'place MoveWall 1.8 10\nsave\n' >"$work/script.txt"

save() {  # KILL_AT: 0 for none
  rm -f "$work/syncs"
  (PLIMBO_SYNC_MATCH=L2_Gates.json PLIMBO_SYNC_LOG="$work/syncs" PLIMBO_KILL_AT_SYNC="$1" LD_PRELOAD="$shim" \
    "$plimbo" --editor L2_Gates --editor-script "$work/script.txt" --editor-force --assets "$work/assets" \
    >"$work/out" 2>"$work/err" || true) 2>/dev/null
}

save 1
[ -s "$work/syncs" ] || { echo "FAIL: the save synced no file of the stage"; exit 1; }
cmp -s "$stage" "$work/before.json" || { echo "FAIL: killed at the first sync, the stage was already replaced"; exit 1; }
temporary=$(ls "$stage".tmp-* 2>/dev/null | head -n1 || true)
[ -n "$temporary" ] || { echo "FAIL: killed at the first sync, no new text lies beside the stage"; exit 1; }
grep -q '"position": \[1.8, 10, 0\]' "$temporary" || { echo "FAIL: the text synced is not the new stage"; exit 1; }
rm -f "$stage".tmp-*

# Without the kill the same save replaces the stage, and leaves nothing beside it.
save 0
grep -q '"saved":true' "$work/out" || { echo "FAIL: the save did not save: $(cat "$work/out" "$work/err")"; exit 1; }
grep -q '"position": \[1.8, 10, 0\]' "$stage" || { echo "FAIL: the stage does not hold the new obstacle"; exit 1; }
! ls "$stage".tmp-* >/dev/null 2>&1 || { echo "FAIL: the save left its temporary file"; exit 1; }
echo "ok: the stage's new text is synced before it replaces the stage"
