#!/usr/bin/env bash
# Kills the game (SIGKILL, as a crash or a power cut would) at every sync of its store during a
# session that makes several bests, all-time and of the day, and checks what each kill leaves:
# the file is sound, the best is never lower than at an earlier kill, and the run stored with a
# best proves exactly that best. The session is the same every time (a fixed seed, the day's
# course of the embedded board), so the kill at sync k leaves what the session had written by then.
#   kill_points.sh PLIMBO PLIMBO_VERIFY SYNC_KILL_LIBRARY
set -euo pipefail
plimbo=${1:?usage: kill_points.sh PLIMBO PLIMBO_VERIFY SYNC_KILL_LIBRARY}
verify=${2:?}
shim=${3:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# An instrumented game loads its sanitizer runtime itself; the preloaded shim is not instrumented.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export PLIMBO_SYNC_MATCH=store.sqlite

session() {  # DATA_DIR [KILL_AT]
  # In a shell of its own, which keeps the word of the kill out of this test's output.
  (PLIMBO_SYNC_LOG="$1.syncs" PLIMBO_KILL_AT_SYNC="${2:-0}" LD_PRELOAD="$shim" \
    "$plimbo" --headless --autoplay --bot-noise 0.05 --bot-reaction 0.05 --frames 4000 --seed 3 --daily \
    --mute --data-dir "$1" >/dev/null 2>"$1.log" || true) 2>/dev/null
}

session "$work/whole"
points=$(wc -l <"$work/whole.syncs")
bests=$(grep -c 'HighScore!' "$work/whole.log" || true)
days=$(grep -c 'daily: the best of' "$work/whole.log" || true)
echo "kill_points: $points syncs, $bests all-time bests, $days bests of the day"
if [ "$points" -lt 10 ] || [ "$bests" -lt 2 ] || [ "$days" -lt 2 ]; then
  echo "FAIL: the session no longer makes two bests of each kind; choose another" >&2
  exit 1
fi

# What the store holds, as one JSON object; the two stored runs are written out for the verifier.
read_store() {  # DATA_DIR
  python3 - "$1" <<'PY'
import json, os, sqlite3, sys
folder = sys.argv[1]
path = os.path.join(folder, "store.sqlite")
out = {"integrity": "no file"}
if os.path.exists(path):
    db = sqlite3.connect(path)
    out["integrity"] = db.execute("PRAGMA integrity_check").fetchone()[0]
    has_table = db.execute("SELECT count(*) FROM sqlite_master WHERE name = 'entries'").fetchone()[0]
    for key, kind, value in db.execute("SELECT key, kind, value FROM entries") if has_table else []:
        out[key] = value
    for key in ("BestRun", "DailyRun"):
        if key in out:
            with open(os.path.join(folder, key + ".json"), "w") as f:
                f.write(out[key])
print(json.dumps(out))
PY
}

field() { python3 -c 'import json,sys; v=json.loads(sys.argv[1]).get(sys.argv[2]); print("" if v is None else v)' "$@"; }
verified() {  # PROOF_FILE -> the score the verifier plays it to
  [ -f "$1" ] || { echo "no run"; return; }
  ("$verify" "$1" 2>/dev/null || true) | python3 -c '
import json, sys
try:
    v = json.load(sys.stdin)
    print(v["score"] if v.get("ok") else "refused: " + v.get("reason", "?"))
except ValueError:
    print("no verdict")'
}

failures=0
fail() { echo "FAIL at sync $k: $*" >&2; failures=$((failures + 1)); }
last_best=0
last_daily=0
for ((k = 1; k <= points; k++)); do
  data="$work/k$k"
  session "$data" "$k"
  state=$(read_store "$data")
  integrity=$(field "$state" integrity)
  [ "$integrity" = ok ] || [ "$integrity" = "no file" ] || fail "the store's integrity check says $integrity"
  best=$(field "$state" HighScore)
  best=${best:-0}
  python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) >= float(sys.argv[2]) else 1)' "$best" "$last_best" ||
    fail "the best is $best after an earlier kill left $last_best"
  if [ -n "$(field "$state" BestRun)" ]; then
    proven=$(verified "$data/BestRun.json")
    python3 -c 'import sys; sys.exit(0 if sys.argv[1] == sys.argv[2] or float(sys.argv[1]) == float(sys.argv[2]) else 1)' \
      "$proven" "$best" 2>/dev/null || fail "the stored run proves $proven, the best is $best"
  elif python3 -c 'import sys; sys.exit(0 if float(sys.argv[1]) > 0 else 1)' "$best"; then
    fail "a best of $best is stored without its run"
  fi
  daily=$(field "$state" DailyScore)
  if [ -n "$daily" ]; then
    [ -n "$(field "$state" DailyDay)" ] || fail "a best of the day is stored without its day"
    [ -n "$(field "$state" DailyTrace)" ] || fail "a best of the day is stored without its trace"
    [ "$daily" -ge "$last_daily" ] || fail "the best of the day is $daily after an earlier kill left $last_daily"
    proven=$(verified "$data/DailyRun.json")
    proven=${proven%.0}
    [ "$proven" = "$daily" ] || fail "the day's stored run proves $proven, its best is $daily"
    last_daily=$daily
  fi
  last_best=$best
done
echo "kill_points: $points kills checked, $failures faults"
[ "$failures" -eq 0 ]
