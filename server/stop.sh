#!/usr/bin/env bash
# Stops what server/start.sh started for the same PLIMBO_SERVER_DATA, by the PIDs it recorded:
# HAProxy (DATA/haproxy.pid), every Parse Server process (DATA/parse-N.pid), then PostgreSQL (the cluster's postmaster.pid, through pg_ctl).
#   --purge   also delete the data folder and the cluster (for throw-away servers in tests)
set -euo pipefail
source "$(dirname "$0")/common.sh"

purge=0
[ "${1:-}" = "--purge" ] && purge=1

# The balancer first, so that nothing is sent to a process on its way out.
if pid="$(cat "$data/haproxy.pid" 2>/dev/null)" && [ -n "$pid" ]; then
  if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$data/haproxy.cfg"; then
    kill -TERM "$pid"
  fi
  rm -f "$data/haproxy.pid"
fi
# parse.pid: what an earlier version of start.sh recorded.
for f in "$data"/parse-*.pid "$data/parse.pid"; do
  pid="$(cat "$f" 2>/dev/null)" || continue
  # Only our own process: a PID left over from a crash may since belong to something else.
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$here/index.js"; then
    kill -TERM "$pid"
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
done
rm -f "$data"/run/parse*.ready

cluster="$(cluster_dir)"
if [ -n "$cluster" ] && [ -f "$cluster/postmaster.pid" ] && [ -n "${PGBIN:-}" ]; then
  as_db_owner "$PGBIN/pg_ctl" -D "$cluster" stop -m fast -w >/dev/null 2>&1 || true
fi

if [ "$purge" -eq 1 ]; then
  # Only a folder this server made (its mark), and never the root or the home folder.
  if [ ! -f "$marker" ] || ! data_folder_ours; then
    echo "error: $data is not a ranking server's data folder (no $marker); nothing was deleted" >&2
    exit 1
  fi
  [ -n "$cluster" ] && [ -f "$cluster/PG_VERSION" ] && rm -rf -- "$cluster"
  rm -rf -- "$data"
fi
