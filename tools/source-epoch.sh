#!/bin/sh
# Prints the time of the sources, in seconds since 1970, for the dates of
# what is built from them (the web page's archive): SOURCE_DATE_EPOCH when it
# is set; in a git clone, the time of the commit checked out; in a source tree
# without .git, the newest modification time of its files under src/, which
# in a `git archive` tarball is the commit's time, as in the clone.
set -eu
cd "$(dirname "$0")/.."
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  echo "$SOURCE_DATE_EPOCH"
elif [ "$(git rev-parse --show-toplevel 2> /dev/null)" = "$PWD" ]; then
  git log -1 --format=%ct
else
  find src -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1
fi
