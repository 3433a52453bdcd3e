#!/usr/bin/env bash
# Prints the include graph between the program's folders: one line per pair,
# "from -> to (count)", counting the #include lines of src/ that point from one
# folder into another ("top" is src/ itself: main.cpp and program.cpp).
# With --check it fails when an include points up or sideways: each layer may
# include only the layers below it, in this order from the top:
#   top, game, services/dialogue, services/editor,
#   services/terminal and services/numeric (side by side), services/ending.
set -euo pipefail
cd "$(dirname "$0")/.."
graph=$(grep -rHo '#include "[^"]*"' src --include='*.h' --include='*.cpp' |
  sed -E -e '/#include "[^/"]*"$/d' -e 's#^src/([^:/]*):#top:#' -e 's#^src/(.*)/[^/:]*:#\1:#' \
         -e 's#:\#include "(.*)/[^/"]*"$# \1#; t; d' |
  awk '$1 != $2 { n[$1 " " $2]++ } END { for (k in n) print k, n[k] }' | sort)
[ "${1:-}" = "--check" ] || { awk '{ printf "%-20s -> %-20s (%d)\n", $1, $2, $3 }' <<<"$graph"; exit 0; }
awk '
  BEGIN {
    rank["top"] = 6; rank["game"] = 5; rank["services/dialogue"] = 4
    rank["services/editor"] = 3; rank["services/terminal"] = 2
    rank["services/numeric"] = 2; rank["services/ending"] = 1
  }
  !($1 in rank) || !($2 in rank) { print "unknown folder in: " $1 " -> " $2; bad = 1; next }
  rank[$1] <= rank[$2] { print "include points up or sideways: " $1 " -> " $2 " (" $3 ")"; bad = 1 }
  END { exit bad }' <<<"$graph"
