#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it.
# In a git clone the files are git's (tracked, or new and not ignored); in a
# source tree without .git, such as a release tarball, they are every .cpp
# and .h outside the build folders and the node modules.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(git rev-parse --show-toplevel 2> /dev/null)" = "$PWD" ]; then
  files=$(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
else
  files=$(find . \( -name 'build' -o -name 'build-*' -o -name 'obj-*' -o -name node_modules \
    -o -name .git \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort)
fi
[ -z "$files" ] && exit 0
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files
