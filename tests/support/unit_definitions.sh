#!/usr/bin/env bash
# Usage: unit_definitions.sh NM SOURCE_ROOT ARCHIVE SOURCE...
# A unit of the program is a header with its .cpp. Fails when a .cpp of the
# layer (SOURCE, from SOURCE_ROOT) defines a function of the program that its
# own header does not name: the code of one header living in another unit's
# .cpp, which hides a dependency between the two units. Names each.
set -euo pipefail
nm=$1
root=$2
archive=$3
shift 3
symbols=$("$nm" --defined-only --format=posix "$archive")
bad=0
for source in "$@"; do
  header=$root/${source%.cpp}.h
  member="[$(basename "$source").o]:"
  defined=$(awk -v member="$member" '
      /\]:$/ { inside = index($0, member) > 0; next }
      inside && $2 == "T" && $1 ~ /^_Z[A-Z]*N?K?7korvale/ { print $1 }' <<<"$symbols" | c++filt)
  [ -n "$defined" ] || continue
  if [ ! -f "$header" ]; then
    echo "$source defines functions and has no header"
    bad=1
    continue
  fi
  while IFS= read -r function; do
    name=${function%%(*}
    name=${name%%\[abi:*}
    name=${name##*::}
    if ! grep -qF -- "$name" "$header"; then
      echo "$source defines $function, which ${header#"$root"/} does not name"
      bad=1
    fi
  done <<<"$defined"
done
exit "$bad"
