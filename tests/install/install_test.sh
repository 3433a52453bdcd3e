#!/usr/bin/env bash
# Installs a build into a scratch DESTDIR the way a packager does, checks
# what landed where, plays a short game with the INSTALLED program through a
# pipe, and takes the installation away again with `make uninstall`.
#   tests/install/install_test.sh BUILD_DIR SOURCE_DIR GAMES_DIR
# GAMES_DIR is where the build installs the program, relative to the prefix.
# CMAKE names the cmake to use (default: the one on PATH).
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
games_dir=$3
prefix=/usr/local

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
manifest="$build/install_manifest.txt"
# `cmake --install` rewrites the build's manifest, which `make uninstall`
# reads: keep the one of a real installation from the same build.
if [ -f "$manifest" ]; then cp -p "$manifest" "$scratch/manifest.saved"; fi
restore() {
  if [ -f "$scratch/manifest.saved" ]; then
    cp -p "$scratch/manifest.saved" "$manifest"
  else
    rm -f "$manifest"
  fi
  rm -rf "$scratch"
}
trap restore EXIT

dest="$scratch/root"
mkdir "$dest"
DESTDIR="$dest" "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" > "$scratch/install.log" ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"

program="$dest$prefix/$games_dir/korvale"
manual="$dest$prefix/share/man/man6/korvale.6"
[ -f "$program" ] && [ -x "$program" ] || fail "no executable program at $program"
[ -f "$manual" ] || fail "no manual page at $manual"
cmp -s "$manual" "$source/doc/korvale.6" || fail "installed manual page differs from doc/korvale.6"

# The manifest lists every installed file by its path under the prefix
# (without DESTDIR), and nothing was put anywhere else under DESTDIR.
[ -f "$manifest" ] || fail "cmake --install wrote no $manifest"
listed=$( (cat "$manifest"; echo) | sed '/^$/d' | sort)
[ -n "$listed" ] || fail "empty manifest"
while read -r file; do
  case "$file" in
    "$prefix"/*) [ -e "$dest$file" ] || fail "listed but not installed: $dest$file" ;;
    *) fail "installed outside the prefix: $file" ;;
  esac
done <<< "$listed"
found=$(cd "$dest" && find . -type f | sed 's/^\.//' | sort)
[ "$found" = "$listed" ] || fail "files under DESTDIR differ from the manifest:
$found
--- manifest:
$listed"

# The installed page renders, with the program's name in its NAME section.
mandoc -Tascii "$manual" > "$scratch/manual.txt" 2>&1 || fail "mandoc cannot render $manual"
grep -q '^ *korvale - ' "$scratch/manual.txt" || fail "rendered manual page has no NAME line"

# A short game through a pipe: the plain strategy, X, the computer first;
# then the human forfeits (row 0, confirmed with Y). The computer's opening
# leaves X one piece, and any reply of the computer must take it, which
# ends the game 6 to 0 on 6 pieces; N declines another game.
set +e
printf 'N\rX\rN\r0\rY\rN\r' | "$program" > "$scratch/game.out" 2> "$scratch/game.err"
status=$?
set -e
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
[ -s "$scratch/game.err" ] && fail "the installed program wrote to stderr: $(cat "$scratch/game.err")"
[ "$(tail -c 20 "$scratch/game.out" | od -An -c | tr -s ' ')" = \
  "$(printf 'THANKS FOR PLAYING\r\n' | od -An -c | tr -s ' ')" ] ||
  fail "output does not end with THANKS FOR PLAYING and CR LF: $(tail -c 80 "$scratch/game.out" | od -c)"
# Every line of a piped output ends in CR LF: as many lines end in CR as
# there are line feeds.
lines=$(wc -l < "$scratch/game.out")
cr_lines=$(grep -ac $'\r$' "$scratch/game.out" || true)
[ "$lines" -gt 0 ] && [ "$cr_lines" -eq "$lines" ] ||
  fail "$((lines - cr_lines)) of $lines lines of the piped output end in LF alone"
grep -qa 'YOU HAVE  0 PIECES AND I HAVE  6 PIECES--SORRY, I WON THAT ONE.' "$scratch/game.out" ||
  fail "the forfeited game did not end 0 to 6: $(tr -d '\r' < "$scratch/game.out" | tail -n 20)"
grep -qa 'THAT WAS A PERFECT GAME!!!' "$scratch/game.out" || fail "a 6 to 0 wipe-out is not rated PERFECT"

# Input that ends before the game: the run-time error report, status 0.
set +e
"$program" < /dev/null > "$scratch/eof.out" 2>&1
status=$?
set -e
[ "$status" -eq 0 ] || fail "status $status at the end of the input, expected 0"
grep -qaE $'^Input past end of file in module KORVA    at address [0-9A-F]{4}:[0-9A-F]{4}\r$' \
  "$scratch/eof.out" || fail "no end-of-input report: $(od -c "$scratch/eof.out" | tail -n 5)"

# `make uninstall` without the DESTDIR of a staged install finds none of its
# files: it removes nothing, names nothing as removed and lists them as not
# installed. (Only tried where this machine has none of them installed.)
installed_here=no
while read -r file; do
  if [ -e "$file" ]; then installed_here=yes; fi
done <<< "$listed"
if [ "$installed_here" = no ]; then
  make -s -C "$source" uninstall BUILD="$build" DESTDIR= > "$scratch/unstaged.log" 2>&1 ||
    fail "make uninstall without DESTDIR failed: $(cat "$scratch/unstaged.log")"
  grep -q '^Removing' "$scratch/unstaged.log" &&
    fail "make uninstall names files that were never installed: $(cat "$scratch/unstaged.log")"
  while read -r file; do
    grep -qxF "Not installed, left alone: $file" "$scratch/unstaged.log" ||
      fail "make uninstall does not list $file as absent: $(cat "$scratch/unstaged.log")"
  done <<< "$listed"
  [ -f "$program" ] && [ -f "$manual" ] || fail "make uninstall without DESTDIR removed the staged files"
fi

# `make uninstall` with it removes every installed file again, naming each.
make -s -C "$source" uninstall BUILD="$build" DESTDIR="$dest" > "$scratch/uninstall.log" 2>&1 ||
  fail "make uninstall failed: $(cat "$scratch/uninstall.log")"
left=$(find "$dest" -type f)
[ -z "$left" ] || fail "make uninstall left: $left"
while read -r file; do
  grep -qxF "Removing $dest$file" "$scratch/uninstall.log" ||
    fail "make uninstall does not name $dest$file: $(cat "$scratch/uninstall.log")"
done <<< "$listed"
grep -q '^Not installed' "$scratch/uninstall.log" &&
  fail "make uninstall lists installed files as absent: $(cat "$scratch/uninstall.log")"
echo "installed, played and uninstalled under $dest$prefix"
