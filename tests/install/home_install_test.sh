#!/usr/bin/env bash
# A home install, `make install PREFIX=$HOME/.local`, is found as a user
# finds commands: a login shell (Debian's ~/.profile, which puts ~/.local/bin
# on the PATH once it exists) finds korvale on its PATH, man finds its page
# (man-db looks in share/man beside each bin of the PATH), and the program
# found plays; `make uninstall` leaves the home as it was. The HOME is a
# scratch folder holding only the profile of /etc/skel. The system's
# prefixes keep the games folder: staged installs under /usr (the package's)
# and /usr/local put the program in games/, another prefix in bin/.
#   tests/install/home_install_test.sh BUILD_DIR SOURCE_DIR [PROGRAM_DIR]
# PROGRAM_DIR is the build's KORVALE_INSTALL_PROGRAM_DIR: when it is set the
# program goes there under every prefix, and the test is skipped (status 77).
set -euo pipefail

build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
program_dir=${3:-}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -z "$program_dir" ] ||
  { echo "the build installs the program in $program_dir under every prefix"; exit 77; }
[ -f /etc/skel/.profile ] ||
  { echo "no /etc/skel/.profile: no login profile to put ~/.local/bin on the PATH"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
home=$scratch/home
mkdir "$home"
cp /etc/skel/.profile "$home/.profile"
tree_of() {
  (cd "$1" && find . -mindepth 1 -printf '%y %p\n' | LC_ALL=C sort)
}
before=$(tree_of "$home")

make_in_source() {
  env HOME="$home" make -s -C "$source" "$@" BUILD="$build" INSTALL_MANIFEST="$scratch/manifest" \
    > "$scratch/make.log" 2>&1 || fail "make $*: $(cat "$scratch/make.log")"
}
# A login shell of the user, in a clean environment.
login_shell() {
  env -i HOME="$home" USER="$(id -un)" LOGNAME="$(id -un)" TERM=dumb bash -lc "$1"
}

make_in_source install PREFIX="$home/.local"
found=$(login_shell 'command -v korvale') || true
[ "$found" = "$home/.local/bin/korvale" ] ||
  fail "a login shell finds korvale at \"$found\", not at $home/.local/bin/korvale" \
    "(installed: $(tree_of "$home/.local" | tr '\n' ' '))"
page=$(login_shell 'man -w korvale' 2>&1) || true
[ "$page" = "$home/.local/share/man/man6/korvale.6" ] ||
  fail "man -w korvale in a login shell gives \"$page\", not $home/.local/share/man/man6/korvale.6"
printf 'N\rX\rN\r0\rY\rN\r' | login_shell korvale > "$scratch/game.out" 2>&1 ||
  fail "korvale from the login shell's PATH: $(tail -n 5 "$scratch/game.out")"
[ "$(tail -c 20 "$scratch/game.out")" = "$(printf 'THANKS FOR PLAYING\r\n')" ] ||
  fail "the game from the login shell's PATH did not end: $(tail -c 200 "$scratch/game.out")"
make_in_source uninstall
[ "$(tree_of "$home")" = "$before" ] || fail "make uninstall left the home as: $(tree_of "$home")"

# Staged, the system's prefixes keep the games folder; any other goes to bin.
for case in "/usr games" "/usr/local games" "/opt/korvale bin"; do
  read -r prefix folder <<< "$case"
  stage=$scratch/stage
  make_in_source install PREFIX="$prefix" DESTDIR="$stage"
  [ -x "$stage$prefix/$folder/korvale" ] ||
    fail "PREFIX=$prefix put the program elsewhere than $folder/: $(tree_of "$stage" | tr '\n' ' ')"
  make_in_source uninstall DESTDIR="$stage"
done
echo "home install found at $found, its page at $page; /usr and /usr/local keep games/"
