#!/usr/bin/env bash
# `cmake --install` into a temporary prefix; the installed program then runs from another folder
# on its installed assets, its desktop entry starts it, and its icon is a 256 x 256 PNG.
set -uo pipefail
build=${1:?usage: install.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
entry="$prefix/share/applications/plimbo.desktop"
icon="$prefix/share/icons/hicolor/256x256/apps/plimbo.png"
[ -x "$prefix/bin/plimbo" ] || fail "no program in bin/"
[ -f "$prefix/share/plimbo/assets/Data/SoundList.json" ] || fail "no assets in share/plimbo/assets"
[ -f "$entry" ] || fail "no desktop entry"

# A PNG's IHDR holds the width and height as big-endian words at bytes 16 and 20.
if [ -f "$icon" ]; then
  [ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
  [ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ')" = " 0 0 1 0 0 0 1 0" ] || fail "the icon is not 256 x 256"
else
  fail "no icon"
fi

# What a desktop does with the entry: run its Exec line.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
out=$($exec_line --headless --frames 30 --data-dir "$work/data" 2>"$work/err")
echo "$out" | grep -q '"frames":30' || fail "the installed program did not run: $out $(cat "$work/err")"
grep -q '^error: ' "$work/err" && fail "the installed program reported errors: $(grep '^error: ' "$work/err")"

# It reads the installed assets, not the source tree's: a broken installed list is the one named.
echo "not json" >"$prefix/share/plimbo/assets/Data/SoundList.json"
"$prefix/bin/plimbo" --headless --frames 5 --data-dir "$work/data" >/dev/null 2>"$work/err2"
grep -q "$prefix/share/plimbo/assets" "$work/err2" || fail "the broken installed asset was not the one read: $(cat "$work/err2")"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "the desktop entry does not validate"
fi

if [ "$failures" -eq 0 ]; then echo "install: all passed"; exit 0; fi
exit 1
