#!/usr/bin/env bash
# The browser build's figures beside the native build's, same machine, same sitting:
#   time from navigation to the first drawn frame, the page's download (wasm + data + js + html),
#   and CPU per frame while the built-in player plays (the page's main thread in headless
#   Chromium; the native program's own CPU time in a window under Xvfb, vsynced like the page).
# Needs both builds: cmake --build build, and scripts/build-web.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
native="${1:-$root/build/plimbo}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

echo "web:"
node "$root/tests/web/browser_test.mjs" "$root/build-web" "$root/scripts/serve_web.py" --bench

# The CPU of a short and a long run; their difference leaves out start-up.
cpu_seconds() {
  local frames="$1"
  # bash's own `times` inside the X session: the program's CPU only, not the X server's.
  xvfb-run -a bash -c '"$0" "$@" >/dev/null 2>&1; times' "$native" --autoplay --seed 8 --frames "$frames" \
    --data-dir "$data/$frames" | tail -1 | awk '{ split($1, u, "m"); split($2, s, "m"); print u[1] * 60 + u[2] + s[1] * 60 + s[2] }'

}
short=$(cpu_seconds 120)
long=$(cpu_seconds 720)
echo "native:"
awk -v s="$short" -v l="$long" 'BEGIN { printf "{\"cpuMsPerFrame\":%.3f}\n", (l - s) * 1000 / 600 }'
