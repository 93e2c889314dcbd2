#!/usr/bin/env bash
# Starts (start DIR [start.sh's options]) or stops (stop DIR) a throw-away ranking server for the
# tests: its own data folder under the temporary folder, free loopback ports, stopped by the PIDs
# it recorded. DIR gets endpoint.json, which the tests read: the server's address and keys, and the
# one origin it answers a page from (a free loopback port, where the browser test serves the page),
# and the file the server reads its clock from: empty (the real clock) until a test writes a time.
set -euo pipefail
action="$1"
dir="$2"
shift 2
server="$(cd "$(dirname "$0")/../../server" && pwd)"
mkdir -p "$dir"
# The server runs in a folder of its own: the clock file's name must hold from there.
dir="$(cd "$dir" && pwd)"

stop() {
  if [ -f "$dir/data.path" ]; then
    local data
    data="$(cat "$dir/data.path")"
    # A start that failed before the server marked the folder (node_modules missing, say) leaves
    # the empty folder mktemp made: nothing to stop, and it must not keep every later start out.
    if [ -f "$data/.plimbo-server" ]; then
      PLIMBO_SERVER_DATA="$data" "$server/stop.sh" --purge
    else
      rmdir "$data" 2>/dev/null || true
    fi
    rm -f "$dir/data.path" "$dir/endpoint.json" "$dir/clock"
  fi
}

free_port() {
  node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'
}

case "$action" in
  start)
    stop  # a server left by a run that was killed
    data="$(mktemp -d "${TMPDIR:-/tmp}/plimbo-ranking-test-XXXXXX")"
    echo "$data" >"$dir/data.path"
    export PLIMBO_SERVER_DATA="$data"
    export PLIMBO_PARSE_APP_ID="plimbo-test"
    export PLIMBO_PARSE_CLIENT_KEY="plimbo-test-client"
    # The tests sign up and save far faster than any one player: the limits have a test of their own.
    export PLIMBO_SIGNUPS_PER_MINUTE=100000 PLIMBO_WRITES_PER_MINUTE=100000
    # Readable by the server's own user when it runs as one.
    export PLIMBO_CLOCK_FILE="$dir/clock"
    : >"$PLIMBO_CLOCK_FILE"
    chmod 644 "$PLIMBO_CLOCK_FILE"
    # A port picked free can be taken before the server binds it: try again with others.
    for attempt in 1 2 3; do
      export PLIMBO_PARSE_PORT="$(free_port)" PLIMBO_PG_PORT="$(free_port)"
      export PLIMBO_PAGE_ORIGINS="http://127.0.0.1:$(free_port)"
      if "$server/start.sh" "$@"; then
        printf '{"url":"http://127.0.0.1:%s/parse","appId":"%s","clientKey":"%s","pageOrigin":"%s","clockFile":"%s"}\n' \
          "$PLIMBO_PARSE_PORT" "$PLIMBO_PARSE_APP_ID" "$PLIMBO_PARSE_CLIENT_KEY" "$PLIMBO_PAGE_ORIGINS" "$PLIMBO_CLOCK_FILE" >"$dir/endpoint.json"
        exit 0
      fi
      "$server/stop.sh"
      echo "attempt $attempt failed" >&2
    done
    stop
    exit 1
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
