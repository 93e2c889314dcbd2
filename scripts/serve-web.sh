#!/usr/bin/env bash
# Serves the browser build (build-web/, made by scripts/build-web.sh) on 127.0.0.1 only.
#   PLIMBO_WEB_PORT=N   the port (default 8000; 0 picks a free one and prints it)
#   PLIMBO_WEB_OUT=DIR  another build folder
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${PLIMBO_WEB_OUT:-$root/build-web}"
if [ ! -f "$out/index.html" ]; then
  echo "serve-web: error: no page in $out; build it first with scripts/build-web.sh" >&2
  exit 1
fi
exec python3 "$root/scripts/serve_web.py" "$out" "${PLIMBO_WEB_PORT:-8000}"
