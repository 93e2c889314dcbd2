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
#   PLIMBO_SIGNUPS_PER_MINUTE, PLIMBO_WRITES_PER_MINUTE
#                            what one client address may do in a minute (default 30 and 300), per
#                            process; more is answered with 429
#   PLIMBO_VERIFIER          the run verifier that every higher score is played on (default: the
#                            build's, build/src/verify/plimbo-verify); without one such saves are
#                            refused as "cannot check runs now"
#   PLIMBO_VERIFIER_ASSETS   the course assets it plays on (default: the repository's assets)
#   PLIMBO_VERIFY_PROCESSES  verifications at once (default: one a core); each at most 10 s and
#   PLIMBO_VERIFY_MEMORY_MB  this much address space (default 512; 0: no limit)
#   PLIMBO_PAGE_ORIGINS      the origins the game's page is served from, comma-separated, each
#                            scheme://host[:port] (never "*"); the only pages whose requests a
#                            browser lets through (default: the page server's on loopback,
#                            http://127.0.0.1:P and http://localhost:P with P = PLIMBO_WEB_PORT or
#                            8000; set and empty: no page)
#   PLIMBO_CLOCK_FILE        for tests: a file holding the server's "now" (an ISO-8601 time or epoch
#                            milliseconds), read at each use; unset or empty: the real clock
#   --instances N            N Parse Server processes (1 to 16, default 1) on the one PostgreSQL,
#                            behind HAProxy on PLIMBO_PARSE_PORT; each on a free loopback port
# Stop it with server/stop.sh (same PLIMBO_SERVER_DATA).
set -euo pipefail
source "$(dirname "$0")/common.sh"

instances=1
while [ $# -gt 0 ]; do
  case "$1" in
    --instances)
      instances="${2:-}"
      shift 2 || { echo "error: --instances needs a number" >&2; exit 2; }
      ;;
    *) echo "error: unknown option $1 (known: --instances N)" >&2; exit 2 ;;
  esac
done
case "$instances" in
  [1-9] | 1[0-6]) ;;
  *) echo "error: --instances takes a number from 1 to 16, not '$instances'" >&2; exit 2 ;;
esac

parse_port="${PLIMBO_PARSE_PORT:-1337}"
web_port="${PLIMBO_WEB_PORT:-8000}"
page_origins="${PLIMBO_PAGE_ORIGINS-http://127.0.0.1:$web_port,http://localhost:$web_port}"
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

# A running Parse Server is not the whole server: its database may have died under it (a kill, an
# OOM), and is then brought back below on the port the server already uses.
parse_up=0
if parse_running; then
  parse_up=1
  [ -s "$data/pg.port" ] && pg_port="$(cat "$data/pg.port")"
fi
# Debian puts HAProxy in /usr/sbin, which an ordinary user's PATH leaves out.
haproxy="$(command -v haproxy || echo /usr/sbin/haproxy)"
[ "$instances" -eq 1 ] || [ -x "$haproxy" ] || fail "haproxy is not installed (run scripts/setup.sh)"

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

# A postmaster killed outright leaves its lock file behind, and may linger as a zombie that no
# parent reaps (in a container, say): either way no server runs, yet PostgreSQL would take the
# lock as held. The old server's other processes notice its death and end within moments; once
# none is left working in the cluster's folder the lock is stale, and the start replays the WAL.
process_gone() {
  local state
  state="$(awk '/^State:/ {print $2}' "/proc/$1/status" 2>/dev/null)"
  [ -z "$state" ] || [ "$state" = Z ] || ! tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q postgres
}
cluster_in_use() {
  local p real
  real="$(realpath -m -- "$cluster")"
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/cwd" 2>/dev/null)" = "$real" ] && ! process_gone "${p#/proc/}" && return 0
  done
  return 1
}
lock_pid="$(sed -n 1p "$cluster/postmaster.pid" 2>/dev/null || true)"
if [ -n "$lock_pid" ] && process_gone "$lock_pid"; then
  echo "PostgreSQL is down (its lock file names no live server): recovering it"
  for _ in $(seq 1 150); do cluster_in_use || break; sleep 0.1; done
  cluster_in_use && fail "processes of the killed PostgreSQL still work in $cluster: stop them, then start again"
  rm -f -- "$cluster/postmaster.pid"
  # So is the lock of its socket, which names the same dead postmaster.
  for socket_lock in "$cluster"/.s.PGSQL.*.lock; do
    [ -f "$socket_lock" ] && [ "$(sed -n 1p "$socket_lock")" = "$lock_pid" ] && rm -f -- "$socket_lock" "${socket_lock%.lock}"
  done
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
# Running is not answering: a postmaster that takes no connections is no database.
for _ in $(seq 1 100); do
  "$PGBIN/pg_isready" -q -h 127.0.0.1 -p "$pg_port" && break
  sleep 0.1
done
"$PGBIN/pg_isready" -q -h 127.0.0.1 -p "$pg_port" || fail "PostgreSQL on 127.0.0.1:$pg_port takes no connections; see $cluster/server.log"
if [ "$parse_up" -eq 1 ]; then
  if [ "$started_pg" -eq 1 ]; then
    echo "the ranking server is running again (PIDs $(cat "$data"/parse-*.pid | tr '\n' ' '); PostgreSQL recovered on 127.0.0.1:$pg_port)"
  else
    echo "the ranking server is already running (PIDs $(cat "$data"/parse-*.pid | tr '\n' ' '))"
  fi
  exit 0
fi
echo "$pg_port" >"$data/pg.port"

cleanup_on_failure() {
  if [ "$started_pg" -eq 1 ]; then as_db_owner "$PGBIN/pg_ctl" -D "$cluster" stop -m fast >/dev/null 2>&1 || true; fi
}

printf '127.0.0.1:%s:*:postgres:%s\n' "$pg_port" "$pg_password" >"$data/pgpass"
export PGPASSFILE="$data/pgpass"
psql=("$PGBIN/psql" -X -q -h 127.0.0.1 -p "$pg_port" -U postgres -tA -v ON_ERROR_STOP=1)
if [ -z "$("${psql[@]}" -d postgres -c "select 1 from pg_database where datname = 'plimbo'")" ]; then
  "${psql[@]}" -d postgres -c "create database plimbo" >/dev/null || { cleanup_on_failure; fail "could not create the database"; }
fi
# Parse Server logs in as a role of its own that owns the game's database and nothing else: no
# superuser, no other database, no roles. What an earlier start made as the superuser passes to it.
[ -s "$data/pg.app.password" ] || random_hex 24 >"$data/pg.app.password"
app_password="$(cat "$data/pg.app.password")"
printf '127.0.0.1:%s:*:postgres:%s\n' "$pg_port" "$pg_password" >"$data/pgpass"
"${psql[@]}" -d postgres -v pw="$app_password" >/dev/null <<'SQL' || { cleanup_on_failure; fail "could not set up the database's role"; }
SELECT format('CREATE ROLE plimbo LOGIN PASSWORD %L NOSUPERUSER NOCREATEDB NOCREATEROLE', :'pw')
  WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'plimbo') \gexec
SELECT format('ALTER ROLE plimbo LOGIN PASSWORD %L NOSUPERUSER NOCREATEDB NOCREATEROLE', :'pw') \gexec
ALTER DATABASE plimbo OWNER TO plimbo;
REVOKE ALL ON DATABASE plimbo FROM PUBLIC;
GRANT CONNECT, TEMPORARY ON DATABASE plimbo TO plimbo;
SQL
"${psql[@]}" -d plimbo >/dev/null <<'SQL' || { cleanup_on_failure; fail "could not hand the database to its role"; }
ALTER SCHEMA public OWNER TO plimbo;
DO $$
DECLARE r record;
BEGIN
  FOR r IN SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p', 'S', 'v', 'm') AND pg_get_userbyid(c.relowner) <> 'plimbo' LOOP
    EXECUTE format(CASE r.relkind WHEN 'S' THEN 'ALTER SEQUENCE %I OWNER TO plimbo' WHEN 'v' THEN 'ALTER VIEW %I OWNER TO plimbo'
                   WHEN 'm' THEN 'ALTER MATERIALIZED VIEW %I OWNER TO plimbo' ELSE 'ALTER TABLE %I OWNER TO plimbo' END, r.relname);
  END LOOP;
  FOR r IN SELECT p.oid::regprocedure AS f FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
           WHERE n.nspname = 'public' AND pg_get_userbyid(p.proowner) <> 'plimbo' LOOP
    EXECUTE format('ALTER FUNCTION %s OWNER TO plimbo', r.f);
  END LOOP;
END
$$;
SQL

# Parse Server itself runs as an unprivileged user of its own when started by root: what it may
# write is one folder, and it reads its keys from its environment, never from the data folder.
service_user=""
if [ "$(id -u)" -eq 0 ]; then
  if ! id plimbo-ranking >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin plimbo-ranking 2>/dev/null || true
  fi
  if id plimbo-ranking >/dev/null 2>&1 && runuser -u plimbo-ranking -- test -r "$here/index.js" -a -x "$here/node_modules"; then
    service_user=plimbo-ranking
  else
    echo "warning: Parse Server runs as root: $here is not readable by the user plimbo-ranking" >&2
  fi
fi
run="$data/run"
mkdir -p "$run"
[ -n "$service_user" ] && chown "$service_user": "$run"
chmod 700 "$run"
master_key="${PLIMBO_PARSE_MASTER_KEY:-$(cat "$data/master.key")}"

rm -f "$run"/parse*.ready "$data"/parse*.pid

# Absolute: the server runs in its own folder.
verifier="$(realpath -m -- "${PLIMBO_VERIFIER:-$here/../build/src/verify/plimbo-verify}")"
verifier_assets="$(realpath -m -- "${PLIMBO_VERIFIER_ASSETS:-$here/../assets}")"
if [ ! -x "$verifier" ]; then
  echo "warning: no run verifier at $verifier (build the target plimbo-verify): higher scores will be refused" >&2
elif [ -n "$service_user" ]; then
  # The service user must run the verifier on the same assets as root sees them (a build under a
  # private home, say, it cannot reach): else a copy of both goes where it can read them and only
  # root can write, refreshed at every start.
  seen="$("$verifier" --assets "$verifier_assets" --version 2>/dev/null || true)"
  if [ -z "$seen" ] || [ "$(runuser -u "$service_user" -- "$verifier" --assets "$verifier_assets" --version 2>/dev/null || true)" != "$seen" ]; then
    copy="$data/verifier"
    rm -rf -- "$copy"
    mkdir -p "$copy"
    cp -- "$verifier" "$copy/plimbo-verify"
    cp -R -- "$verifier_assets" "$copy/assets"
    chmod -R u=rwX,go=rX "$copy"
    verifier="$copy/plimbo-verify"
    verifier_assets="$copy/assets"
  fi
fi
export PLIMBO_VERIFIER="$verifier" PLIMBO_VERIFIER_ASSETS="$verifier_assets"
# Parse Server opens a logs folder in its working folder as it loads: keep that in its own folder.
cd "$run"

stop_started() {
  for f in "$data"/parse-*.pid; do
    [ -f "$f" ] && kill "$(cat "$f")" 2>/dev/null || true
    rm -f "$f"
  done
  cleanup_on_failure
}

# One Parse Server process on `port`, waited for until it answers. Started one after the other, so
# that the first applies the schema and the database's rules and the others find them in place.
start_instance() {
  local i="$1" port="$2"
  # What the process prints goes to one file, started afresh past 1 MiB with one older copy kept.
  if [ -f "$data/parse-$i.log" ] && [ "$(stat -c %s "$data/parse-$i.log")" -gt 1048576 ]; then
    mv -f "$data/parse-$i.log" "$data/parse-$i.log.1"
  fi
  local as=()
  # setpriv replaces itself with node, so that the PID recorded is the server's own.
  [ -n "$service_user" ] && as=(setpriv --reuid "$service_user" --regid "$service_user" --init-groups)
  PLIMBO_SERVER_RUN="$run" PLIMBO_PARSE_PORT="$port" PLIMBO_PARSE_INSTANCE="$i" PLIMBO_PARSE_MASTER_KEY="$master_key" \
    PLIMBO_SIGNUPS_PER_MINUTE="${PLIMBO_SIGNUPS_PER_MINUTE:-30}" PLIMBO_WRITES_PER_MINUTE="${PLIMBO_WRITES_PER_MINUTE:-300}" \
    PLIMBO_PAGE_ORIGINS="$page_origins" PLIMBO_CLOCK_FILE="${PLIMBO_CLOCK_FILE:-}" \
    PLIMBO_DATABASE_URI="postgres://plimbo:$app_password@127.0.0.1:$pg_port/plimbo" \
    setsid "${as[@]}" node "$here/index.js" </dev/null >>"$data/parse-$i.log" 2>&1 &
  echo $! >"$data/parse-$i.pid"
  for _ in $(seq 1 600); do
    [ -f "$run/parse-$i.ready" ] && return 0
    if ! kill -0 "$(cat "$data/parse-$i.pid")" 2>/dev/null; then
      tail -n 5 "$data/parse-$i.log" >&2 || true
      stop_started
      fail "Parse Server did not start on 127.0.0.1:$port; see $data/parse-$i.log"
    fi
    sleep 0.1
  done
  stop_started
  fail "Parse Server did not answer within 60 s; see $data/parse-$i.log"
}

if [ "$instances" -eq 1 ]; then
  start_instance 1 "$parse_port"
  echo "ranking server: http://127.0.0.1:$parse_port/parse (app id $PLIMBO_PARSE_APP_ID, PostgreSQL on 127.0.0.1:$pg_port)"
  exit 0
fi

# Several processes: each on a port of its own, HAProxy in front on the server's port. A process
# that stops answering its health check is taken out within a second; a request whose connection
# it refused is sent to another. A request under way when its process dies is not sent again (a
# create could then be made twice): its client sees the failure and tries again later.
servers=""
for i in $(seq 1 "$instances"); do
  port="$(free_port)"
  start_instance "$i" "$port"
  servers+="  server parse$i 127.0.0.1:$port check"$'\n'
done
drop=""
[ "$(id -u)" -eq 0 ] && drop=$'  user nobody\n  group nogroup'
cat >"$data/haproxy.cfg" <<CFG
global
  maxconn 4096
$drop

defaults
  mode http
  timeout connect 2s
  timeout client 30s
  timeout server 30s
  option redispatch
  retries 3
  retry-on conn-failure

frontend ranking
  bind 127.0.0.1:$parse_port
  default_backend parse

backend parse
  balance roundrobin
  option forwardfor
  option httpchk GET /parse/health
  http-check expect status 200
  default-server inter 500ms fall 2 rise 1
$servers
CFG
"$haproxy" -c -q -f "$data/haproxy.cfg" || { stop_started; fail "the balancer's settings do not check: $data/haproxy.cfg"; }
"$haproxy" -D -f "$data/haproxy.cfg" -p "$data/haproxy.pid" || { stop_started; fail "HAProxy did not start on 127.0.0.1:$parse_port"; }
echo "ranking server: http://127.0.0.1:$parse_port/parse ($instances Parse Server processes behind HAProxy; app id $PLIMBO_PARSE_APP_ID, PostgreSQL on 127.0.0.1:$pg_port)"
