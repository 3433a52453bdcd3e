#!/usr/bin/env bash
# `make install` into a scratch DESTDIR the way a packager does: what landed
# where, a short game with the INSTALLED program through a pipe, and
# `make uninstall`, which must leave the DESTDIR exactly as it found it
# (the folders the install created go, the others stay), and fail, saying
# so, when it cannot remove a file.
#   tests/install/install_test.sh BUILD_DIR SOURCE_DIR [PROGRAM_DIR]
# PROGRAM_DIR is the build's KORVALE_INSTALL_PROGRAM_DIR, where it installs
# the program under every prefix; empty, the program goes to games/ under
# the prefix used here, /usr/local. CMAKE names the cmake to use (default:
# the one on PATH).
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
games_dir=${3:-games}
prefix=/usr/local

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2> /dev/null; rm -rf "$scratch"' EXIT
manifest=$scratch/manifest

make_in_source() {
  make -s -C "$source" "$@" BUILD="$build" INSTALL_MANIFEST="$manifest"
}

# The whole tree under a folder, with the kind of each entry.
tree_of() {
  (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort)
}

# Installs (INSTALLS times over) into a DESTDIR that already holds what
# `setup` puts there, checks the installed files and the manifest, then
# uninstalls and requires the tree as it was before.
install_and_uninstall() {
  local case_name=$1 setup=$2 installs=$3 dest=$scratch/$1
  mkdir "$dest"
  (cd "$dest" && eval "$setup")
  local before
  before=$(tree_of "$dest")
  for _ in $(seq "$installs"); do
    make_in_source install PREFIX="$prefix" DESTDIR="$dest" > "$scratch/install.log" 2>&1 ||
      fail "$case_name: make install failed: $(cat "$scratch/install.log")"
  done
  [ ! -f "$build/install_manifest.txt" ] || fail "$case_name: make install left a manifest in $build"
  local program=$dest$prefix/$games_dir/korvale manual=$dest$prefix/share/man/man6/korvale.6
  [ -f "$program" ] && [ -x "$program" ] || fail "$case_name: no executable program at $program"
  cmp -s "$manual" "$source/doc/korvale.6" || fail "$case_name: no copy of doc/korvale.6 at $manual"
  # The manifest lists every file installed, and nothing else was added.
  local listed added
  listed=$(sed -n 's/^file //p' "$manifest" | LC_ALL=C sort)
  [ "$listed" = "$(printf '%s\n' "$prefix/$games_dir/korvale" "$prefix/share/man/man6/korvale.6" |
    LC_ALL=C sort)" ] || fail "$case_name: the manifest lists: $listed"
  added=$(LC_ALL=C comm -13 <(echo "$before") <(tree_of "$dest") | sed -n 's/^f \.//p')
  [ "$added" = "$listed" ] || fail "$case_name: installed files other than the manifest's: $added"
  grep -qxF "Installed $program" "$scratch/install.log" ||
    fail "$case_name: make install does not name $program: $(cat "$scratch/install.log")"

  make_in_source uninstall DESTDIR="$dest" > "$scratch/uninstall.log" 2>&1 ||
    fail "$case_name: make uninstall failed: $(cat "$scratch/uninstall.log")"
  [ "$(tree_of "$dest")" = "$before" ] || fail "$case_name: make uninstall left the DESTDIR as
$(tree_of "$dest")
--- instead of as it was:
$before
--- it said: $(cat "$scratch/uninstall.log")"
  while read -r file; do
    grep -qxF "Removed $dest$file" "$scratch/uninstall.log" ||
      fail "$case_name: make uninstall does not name $dest$file: $(cat "$scratch/uninstall.log")"
  done <<< "$listed"
  [ ! -e "$manifest" ] || fail "$case_name: the manifest is kept after a complete uninstall"
  # With the DESTDIR of the install, no hint about DESTDIR.
  if grep -q DESTDIR "$scratch/uninstall.log"; then
    fail "$case_name: a DESTDIR hint after a complete uninstall: $(cat "$scratch/uninstall.log")"
  fi
}

# An empty DESTDIR: every folder on the way is the install's, and goes.
install_and_uninstall empty ':' 1
# Folders that were there stay, empty or not: the games folder, and the
# manual section holding another page.
install_and_uninstall shared "mkdir -p .$prefix/$games_dir .$prefix/share/man/man6 &&
  echo other > .$prefix/share/man/man6/other.6" 1
# Installed again over itself: the folders the first install made are still
# the install's.
install_and_uninstall again ':' 2

# The installed program plays a short game through a pipe: the plain
# strategy, X, the computer first; then the human forfeits (row 0, confirmed
# with Y). The computer's opening leaves X one piece, and any reply of the
# computer must take it, which ends the game 6 to 0 on 6 pieces; N declines
# another game. At the end of the input: the run-time error report.
dest=$scratch/played
mkdir "$dest"
make_in_source install PREFIX="$prefix" DESTDIR="$dest" > "$scratch/install.log" 2>&1 ||
  fail "make install failed: $(cat "$scratch/install.log")"
program=$dest$prefix/$games_dir/korvale
manual=$dest$prefix/share/man/man6/korvale.6
mandoc -Tascii "$manual" > "$scratch/manual.txt" 2>&1 || fail "mandoc cannot render $manual"
grep -q '^ *korvale - ' "$scratch/manual.txt" || fail "rendered manual page has no NAME line"
status=0
printf 'N\rX\rN\r0\rY\rN\r' | "$program" > "$scratch/game.out" 2> "$scratch/game.err" || status=$?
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
status=0
"$program" < /dev/null > "$scratch/eof.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "status $status at the end of the input, expected 0"
grep -qaE $'^Input past end of file in module KORVA    at address [0-9A-F]{4}:[0-9A-F]{4}\r$' \
  "$scratch/eof.out" || fail "no end-of-input report: $(od -c "$scratch/eof.out" | tail -n 5)"

# `make uninstall` with another DESTDIR than the install's (none, or a
# folder holding the same files) removes nothing there, fails and names the
# install's DESTDIR.
other=$scratch/other
mkdir -p "$other$prefix/$games_dir"
echo other > "$other$prefix/$games_dir/korvale"
for wrong in "" "$other"; do
  status=0
  make_in_source uninstall DESTDIR="$wrong" > "$scratch/unstaged.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] && grep -qF "staged with DESTDIR=$dest: give the same DESTDIR" \
    "$scratch/unstaged.log" ||
    fail "uninstall with DESTDIR=$wrong: status $status, $(cat "$scratch/unstaged.log")"
  if grep -q '^Removed' "$scratch/unstaged.log"; then
    fail "uninstall with DESTDIR=$wrong removed: $(cat "$scratch/unstaged.log")"
  fi
done
[ -f "$program" ] && [ -f "$manifest" ] && [ -f "$other$prefix/$games_dir/korvale" ] ||
  fail "an uninstall with another DESTDIR removed files"

# A file that cannot be removed (its folder is read-only, and the remover
# not root): `make uninstall` says so and fails, names nothing it did not
# remove, and keeps the manifest for another try. Root may remove anything,
# so as root the remover is nobody; the folders on the way stay readable.
chmod -R a+rX "$scratch"
chmod a-w "$dest$prefix/$games_dir"
remover=()
if [ "$(id -u)" -eq 0 ]; then
  remover=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  cp "$source/tools/install.sh" "$scratch/install.sh"
  chmod a+rx "$scratch/install.sh"
else
  cp "$source/tools/install.sh" "$scratch/install.sh"
fi
status=0
"${remover[@]}" bash "$scratch/install.sh" uninstall "$manifest" "$dest" \
  > "$scratch/refused.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "uninstall succeeded on a read-only folder: $(cat "$scratch/refused.log")"
grep -qF "cannot remove $program: Permission denied" "$scratch/refused.log" &&
  grep -qF "not everything could be removed" "$scratch/refused.log" ||
  fail "uninstall does not say what it could not remove: $(cat "$scratch/refused.log")"
grep -qF "Removed $program" "$scratch/refused.log" &&
  fail "uninstall names as removed a file it could not remove: $(cat "$scratch/refused.log")"
[ -f "$program" ] && [ -f "$manifest" ] || fail "the program or the manifest went after a refusal"
# Writable again, the same uninstall goes through and empties the DESTDIR.
chmod u+w "$dest$prefix/$games_dir"
make_in_source uninstall DESTDIR="$dest" > "$scratch/uninstall.log" 2>&1 ||
  fail "make uninstall failed after the folder was writable again: $(cat "$scratch/uninstall.log")"
[ -z "$(tree_of "$dest")" ] || fail "make uninstall left: $(tree_of "$dest")"

# Nothing installed from here: uninstall says so and fails.
status=0
make -s -C "$source" uninstall INSTALL_MANIFEST="$scratch/none" > "$scratch/none.log" 2>&1 ||
  status=$?
[ "$status" -ne 0 ] && grep -q 'nothing was installed' "$scratch/none.log" ||
  fail "make uninstall with no manifest: status $status, $(cat "$scratch/none.log")"
echo "installed, played and uninstalled under $scratch"
