#!/usr/bin/env bash
# Runs every fuzz target in the build folder for the given number of seconds
# and prints how many executions each ran.
set -euo pipefail
build=$1
seconds=$2
status=0
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=$(mktemp -d)
  log="$build/$name.log"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 "$corpus" > "$log" 2>&1; then
    echo "$name: $(grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log")"
  else
    echo "$name: FAILED" >&2
    tail -n 40 "$log" >&2
    status=1
  fi
  rm -rf "$corpus"
done
exit $status
