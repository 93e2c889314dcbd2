#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing need, and the ranking server's
# npm packages (server/, from its lockfile).
# Safe to run again: it asks apt only for what is missing and stays quiet otherwise.
#   --web   also what the browser build and its test need (emscripten, chromium, playwright-core)
set -euo pipefail

web=0
for arg in "$@"; do
  case "$arg" in
    --web) web=1 ;;
    *) echo "setup: unknown option $arg (known: --web)" >&2; exit 2 ;;
  esac
done

packages=(
  build-essential cmake pkg-config
  clang libclang-rt-14-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libbox2d-dev nlohmann-json3-dev libsqlite3-dev libfontconfig-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcurl4-openssl-dev
  postgresql haproxy
  passwd  # useradd: the ranking server's own unprivileged user
  fonts-ipafont-gothic fonts-dejavu-core
  xvfb xauth locales
  openbox x11-utils  # a window manager that frames windows, and xprop to see it running
  xdotool  # clicks and keys into the stage editor's window
  python3  # the kill-point and hostile-input tests read the store and write their fixtures with it
)
if [ "$web" = 1 ]; then
  # tcl makes SQLite's single-file source; fonttools cuts the packed font down to the game's glyphs;
  # python3 serves the page to the browser test; python3-brotli makes the page's
  # precompressed copies.
  packages+=(emscripten chromium tcl python3-fonttools python3-brotli)
fi

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# A locale with a decimal comma, so that the tests can show the data formats do not follow it.
ensure_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v localedef >/dev/null || return 0
  "${sudo[@]}" localedef -i de_DE -c -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
}

# Node from wherever it came (Debian's 18.20 will do); npm beside it.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
ensure_test_locale

# The ranking server's packages, again only when the lockfile has changed since the last install.
install_server_packages() {
  local server lock stamp want
  server="$(cd "$(dirname "$0")/../server" && pwd)"
  lock="$server/package-lock.json"
  stamp="$server/node_modules/.plimbo-lock.sha256"
  want="$(sha256sum "$lock" | cut -d' ' -f1)"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && return 0
  echo "setup: installing the ranking server's npm packages"
  if ! (cd "$server" && npm ci --no-audit --no-fund --loglevel=error >"$server/npm-ci.log" 2>&1); then
    tail -n 20 "$server/npm-ci.log" >&2
    echo "setup: npm ci failed in $server (log: $server/npm-ci.log)" >&2
    return 1
  fi
  rm -f "$server/npm-ci.log"
  echo "$want" >"$stamp"
}
install_server_packages

if [ "$web" = 1 ]; then
  web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  # Reinstalled only when the lockfile changed since the last install.
  if ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.package-lock.json.installed" 2>/dev/null; then
    (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    cp "$web_tests/package-lock.json" "$web_tests/node_modules/.package-lock.json.installed"
  fi
fi
