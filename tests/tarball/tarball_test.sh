#!/usr/bin/env bash
# The source as a release tarball gives it: `git archive` of the working tree
# (what `git add -A` would commit), unpacked where no .git is. There the
# Makefile's targets must work as in a clone: the format check, the sources'
# time (the web page archive's dates) as the commit's, `make` (the
# dependency check, configure, build), the golden transcripts through the
# program built there, and `make install` and `make uninstall` into a
# scratch DESTDIR.
#   tests/tarball/tarball_test.sh SOURCE_DIR [JOBS]
# Outside a git clone (the suite itself built from a tarball) there is
# nothing to export: the test is skipped (status 77).
set -euo pipefail

source=$(cd "$1" && pwd)
jobs=${2:-2}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "$(git -C "$source" rev-parse --show-toplevel 2> /dev/null)" != "$source" ]; then
  echo "$source is no git clone: the suite itself runs from a tree without .git"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A commit of the working tree, made with an index of its own: neither the
# clone's index nor its branches change.
export GIT_INDEX_FILE=$scratch/index GIT_AUTHOR_NAME=tarball GIT_AUTHOR_EMAIL=tarball@localhost \
  GIT_COMMITTER_NAME=tarball GIT_COMMITTER_EMAIL=tarball@localhost
git -C "$source" add -A
tree=$(git -C "$source" write-tree)
commit=$(echo "the working tree" | git -C "$source" commit-tree "$tree" -p HEAD)
unset GIT_INDEX_FILE
tarball=$scratch/korvale
mkdir "$tarball"
git -C "$source" archive --format=tar "$commit" | tar -x -C "$tarball"
[ ! -e "$tarball/.git" ] || fail "the export holds a .git"
# Nothing above the export may be a git work tree either.
if git -C "$tarball" rev-parse --git-dir > /dev/null 2>&1; then
  echo "$scratch lies inside a git work tree: no tree without .git can be made there"
  exit 77
fi

in_tarball() {
  local log=$scratch/log status=0
  make -C "$tarball" --no-print-directory "$@" JOBS="$jobs" INSTALL_MANIFEST="$scratch/manifest" \
    > "$log" 2>&1 < /dev/null || status=$?
  [ "$status" -eq 0 ] || fail "make $* without .git: status $status:
$(tail -n 30 "$log")"
  if grep -qi 'not a git repository' "$log"; then
    fail "make $* without .git asks git: $(grep -i 'not a git repository' "$log")"
  fi
}

in_tarball format-check
epoch=$("$tarball/tools/source-epoch.sh" 2>&1) || fail "tools/source-epoch.sh without .git: $epoch"
[ "$epoch" = "$(git -C "$source" log -1 --format=%ct "$commit")" ] ||
  fail "the sources' time without .git is $epoch, the commit's is" \
    "$(git -C "$source" log -1 --format=%ct "$commit")"
in_tarball all
[ -x "$tarball/build/korvale" ] || fail "make without .git built no build/korvale"
"$tarball/tools/run-transcripts.sh" "$tarball/build/korvale" "$tarball"/tests/transcripts/*.in \
  > "$scratch/transcripts.log" 2>&1 ||
  fail "the golden transcripts through the program built without .git:
$(cat "$scratch/transcripts.log")"
in_tarball install PREFIX=/usr/local DESTDIR="$scratch/stage"
[ -x "$scratch/stage/usr/local/games/korvale" ] || fail "make install without .git installed no program"
in_tarball uninstall DESTDIR="$scratch/stage"
echo "built without .git in $tarball: format check, sources' time $epoch, build," \
  "$(ls "$tarball"/tests/transcripts/*.in | wc -l) transcripts, install and uninstall"
