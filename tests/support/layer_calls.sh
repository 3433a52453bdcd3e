#!/usr/bin/env bash
# Usage: layer_calls.sh NM LAYER_ARCHIVE [LOWER_ARCHIVE...]
# Fails when the layer's code calls (or otherwise refers to) a symbol of the
# program's own namespace that neither the layer nor the archives of the
# layers below it define, and names each such symbol.
set -euo pipefail
nm=$1
layer=$2
shift 2
own() { grep -E '^_Z[A-Z]*N?K?7korvale' || true; }
needed=$("$nm" --undefined-only --format=posix "$layer" | awk '$2 == "U" { print $1 }' | own | sort -u)
defined=$("$nm" --defined-only --format=posix "$layer" "$@" |
  awk 'NF >= 2 && $2 ~ /^[A-TV-Za-tv-z]$/ { print $1 }' | own | sort -u)
missing=$(comm -23 <(printf '%s\n' "$needed" | sed '/^$/d') <(printf '%s\n' "$defined" | sed '/^$/d'))
if [ -n "$missing" ]; then
  echo "$(basename "$layer") calls what no layer below it defines:"
  printf '%s\n' "$missing" | c++filt | sed 's/^/  /'
  exit 1
fi
