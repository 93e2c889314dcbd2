# Shared by start.sh and stop.sh: where things live and how to act as the database's owner.
# PostgreSQL refuses to run as root, so a root caller runs it as the unprivileged "postgres" user.

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
data="${PLIMBO_SERVER_DATA:-$here/data}"
case "$data" in /*) ;; *) data="$PWD/$data" ;; esac

if [ -z "${PGBIN:-}" ]; then
  for d in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
    if [ -x "$d/initdb" ]; then PGBIN="$d"; break; fi
  done
fi

as_db_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# Where the cluster lives: recorded at its first start, so that stop and restart find it.
cluster_dir() {
  if [ -f "$data/pg.dir" ]; then cat "$data/pg.dir"; else echo ""; fi
}

# The mark of a data folder the server made: only such a folder is ever changed or purged.
marker="$data/.plimbo-server"

# Whether $data may be used: never the root or the home folder, and otherwise one that is new or
# empty, marked, or made by an earlier version of start.sh (which left its keys and cluster there).
data_folder_ours() {
  local real home
  real="$(realpath -m -- "$data")"
  home="$(realpath -m -- "${HOME:-/root}")"
  [ "$real" != "/" ] && [ "$real" != "$home" ] || return 1
  [ -f "$marker" ] && return 0
  [ ! -e "$data" ] && return 0
  [ -d "$data" ] || return 1
  [ -z "$(ls -A -- "$data")" ] && return 0
  [ -f "$data/pg.dir" ] && [ -f "$data/pg.password" ]
}

# Whether any Parse Server process started for $data still runs (only our own: a PID left over
# from a crash may since belong to something else).
parse_running() {
  local f pid
  for f in "$data"/parse-*.pid "$data/parse.pid"; do
    pid="$(cat "$f" 2>/dev/null)" || continue
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "$here/index.js" && return 0
  done
  return 1
}

free_port() {
  node -e 'const s = require("net").createServer(); s.listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });'
}
