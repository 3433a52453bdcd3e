#!/usr/bin/env bash
# Prints the include graph between the program's folders: one line per pair,
# "from -> to (count)", counting the #include lines of src/ that point from one
# folder into another ("top" is src/ itself: main.cpp and program.cpp).
# With --check it fails when the units of src/ (a header with its .cpp)
# include each other in a loop, or when an include names no file of src/ by
# its path from src/ (a header of the same folder may go by its bare name).
# Which layer may include which is not written here: CMakeLists.txt lists the
# layers once, and the build refuses an include or a call that points up or
# sideways.
set -euo pipefail
cd "$(dirname "$0")/.."
includes=$(grep -rHo '#include "[^"]*"' src --include='*.h' --include='*.cpp' |
  sed -E 's#:\#include "(.*)"$# \1#')
if [ "${1:-}" != "--check" ]; then
  sed -E -e '/ [^/]*$/d' -e 's#^src/[^/ ]* #top #' -e 's#^src/(.*)/[^/ ]* #\1 #' \
         -e 's# (.*)/[^/]*$# \1#' <<<"$includes" |
    awk '$1 != $2 { n[$1 " " $2]++ } END { for (k in n) print k, n[k] }' | sort |
    awk '{ printf "%-20s -> %-20s (%d)\n", $1, $2, $3 }'
  exit 0
fi
bad=0
edges=""
while read -r file included; do
  if [[ $included == */* ]]; then target=src/$included; else target=$(dirname "$file")/$included; fi
  if [[ ! -f $target || $included == *..* ]]; then
    echo "include names no file of src/: $file -> $included"
    bad=1
    continue
  fi
  from=${file%.*}
  to=${target%.*}
  [ "$from" = "$to" ] || edges+="$from $to"$'\n'
done <<<"$includes"
if ! loop=$(printf '%s' "$edges" | tsort 2>&1 >/dev/null); then
  echo "units of src/ include each other in a loop:"
  sed -n 's/^tsort: \(src\/.*\)/  \1/p' <<<"$loop"
  bad=1
fi
exit "$bad"
