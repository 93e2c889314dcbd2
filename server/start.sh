#!/usr/bin/env bash
# Starts the ranking server: a PostgreSQL cluster of its own and Parse Server on top of it, both
# listening on 127.0.0.1 only. Reuses the cluster and the database of an earlier start.
#
# Settings (environment):
#   PLIMBO_SERVER_DATA       data folder (default server/data): cluster, keys, logs, PIDs
#   PLIMBO_PARSE_PORT        Parse Server's port (default 1337)
#   PLIMBO_PG_PORT           PostgreSQL's port (default 54329)
#   PLIMBO_PARSE_APP_ID      application id (default plimbo)
#   PLIMBO_PARSE_CLIENT_KEY  client key (default plimbo-local)
#   PLIMBO_PARSE_MASTER_KEY  master key (default: generated once into DATA/master.key, mode 0600)
# Stop it with server/stop.sh (same PLIMBO_SERVER_DATA).
set -euo pipefail
source "$(dirname "$0")/common.sh"

parse_port="${PLIMBO_PARSE_PORT:-1337}"
pg_port="${PLIMBO_PG_PORT:-54329}"
export PLIMBO_PARSE_APP_ID="${PLIMBO_PARSE_APP_ID:-plimbo}"
export PLIMBO_PARSE_CLIENT_KEY="${PLIMBO_PARSE_CLIENT_KEY:-plimbo-local}"

fail() { echo "error: $*" >&2; exit 1; }

[ -n "${PGBIN:-}" ] || fail "PostgreSQL is not installed (run scripts/setup.sh)"
command -v node >/dev/null || fail "node is not installed (run scripts/setup.sh)"
[ -d "$here/node_modules/parse-server" ] || fail "server/node_modules is missing (run scripts/setup.sh)"
if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
  fail "running as root needs the unprivileged postgres user (Debian's postgresql package makes it)"
fi

data_folder_ours || fail "$data is not a ranking server's data folder (no $marker): give PLIMBO_SERVER_DATA a new or empty folder"
umask 077
mkdir -p "$data"
touch "$marker"
# Secrets are files of mode 0600 in here; the cluster's owner only needs to pass through.
chmod 711 "$data"

random_hex() { od -An -tx1 -N"$1" /dev/urandom | tr -d ' \n'; }
[ -n "${PLIMBO_PARSE_MASTER_KEY:-}" ] || [ -s "$data/master.key" ] || random_hex 24 >"$data/master.key"
[ -s "$data/pg.password" ] || random_hex 24 >"$data/pg.password"
pg_password="$(cat "$data/pg.password")"

parse_running() {
  local pid
  pid="$(cat "$data/parse.pid" 2>/dev/null)" || return 1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$here/index.js"
}
if parse_running; then
  echo "the ranking server is already running (PID $(cat "$data/parse.pid"))"
  exit 0
fi

# The cluster goes into the data folder when its owner can reach it there, else (a data folder
# under a private home, say) into a folder of its own under /var/tmp named after the data folder.
cluster="$(cluster_dir)"
if [ -z "$cluster" ]; then
  cluster="$data/pg"
  if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$data"; then
    cluster="/var/tmp/plimbo-pg-$(printf '%s' "$data" | sha256sum | cut -c1-16)"
  fi
  echo "$cluster" >"$data/pg.dir"
fi
if [ ! -f "$cluster/PG_VERSION" ]; then
  mkdir -p "$cluster"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$cluster"
  chmod 700 "$cluster"
  # Password logins even on loopback: other local users must not reach the ranking's data. The
  # owner reads the password from a copy of its own, removed at once.
  pwfile="$cluster.pwfile"
  cp "$data/pg.password" "$pwfile"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$pwfile"
  as_db_owner "$PGBIN/initdb" -D "$cluster" -U postgres -A scram-sha-256 --pwfile="$pwfile" \
    -E UTF8 --no-locale >"$data/initdb.log" 2>&1 || { rm -f "$pwfile"; fail "initdb failed; see $data/initdb.log"; }
  rm -f "$pwfile"
fi

started_pg=0
if ! as_db_owner "$PGBIN/pg_ctl" -D "$cluster" status >/dev/null 2>&1; then
  as_db_owner "$PGBIN/pg_ctl" -D "$cluster" -l "$cluster/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $cluster" start >/dev/null 2>&1 || {
    tail -n 5 "$cluster/server.log" >&2 2>/dev/null || true
    fail "PostgreSQL did not start on 127.0.0.1:$pg_port"
  }
  started_pg=1
fi
# A cluster left running by an earlier start keeps its port.
pg_port="$(sed -n 4p "$cluster/postmaster.pid")"

cleanup_on_failure() {
  if [ "$started_pg" -eq 1 ]; then as_db_owner "$PGBIN/pg_ctl" -D "$cluster" stop -m fast >/dev/null 2>&1 || true; fi
}

printf '127.0.0.1:%s:*:postgres:%s\n' "$pg_port" "$pg_password" >"$data/pgpass"
export PGPASSFILE="$data/pgpass"
psql=("$PGBIN/psql" -X -q -h 127.0.0.1 -p "$pg_port" -U postgres -d postgres -tA)
if [ -z "$("${psql[@]}" -c "select 1 from pg_database where datname = 'plimbo'")" ]; then
  "${psql[@]}" -c "create database plimbo" >/dev/null || { cleanup_on_failure; fail "could not create the database"; }
fi

rm -f "$data/parse.ready"
# Parse Server opens a logs folder in its working folder as it loads: keep that in the data folder.
cd "$data"
PLIMBO_SERVER_DATA="$data" PLIMBO_PARSE_PORT="$parse_port" \
  PLIMBO_DATABASE_URI="postgres://postgres:$pg_password@127.0.0.1:$pg_port/plimbo" \
  setsid node "$here/index.js" </dev/null >>"$data/parse.log" 2>&1 &
echo $! >"$data/parse.pid"

for _ in $(seq 1 600); do
  [ -f "$data/parse.ready" ] && break
  if ! kill -0 "$(cat "$data/parse.pid")" 2>/dev/null; then
    tail -n 5 "$data/parse.log" >&2 || true
    rm -f "$data/parse.pid"
    cleanup_on_failure
    fail "Parse Server did not start on 127.0.0.1:$parse_port; see $data/parse.log"
  fi
  sleep 0.1
done
if [ ! -f "$data/parse.ready" ]; then
  kill "$(cat "$data/parse.pid")" 2>/dev/null || true
  rm -f "$data/parse.pid"
  cleanup_on_failure
  fail "Parse Server did not answer within 60 s; see $data/parse.log"
fi
echo "ranking server: http://127.0.0.1:$parse_port/parse (app id $PLIMBO_PARSE_APP_ID, PostgreSQL on 127.0.0.1:$pg_port)"
