#!/bin/sh
# Plays golden transcripts through a pipe: for each NAME.in given, the
# program reads it as its standard input, and what it writes must be NAME.out
# (beside NAME.in) byte for byte, with exit status 0.
#   tools/run-transcripts.sh [-o OUTPUT_DIR] PROGRAM NAME.in...
# PROGRAM is a command (an installed program, a build's, or a wrapper that
# runs one under an emulator). Each output is kept as OUTPUT_DIR/NAME.actual
# (default: a scratch folder, removed at the end). A run that takes longer
# than TRANSCRIPT_SECONDS (default 60) fails. A failing transcript is named
# with its exit status and the first lines of the difference; the last line
# counts the transcripts passed and failed. The exit status is 0 when every
# transcript given passed, and 1 otherwise or when none was given.
set -eu

usage() {
  echo "usage: $0 [-o OUTPUT_DIR] PROGRAM NAME.in..." >&2
  exit 2
}

out=
if [ "${1:-}" = -o ]; then
  [ $# -ge 2 ] || usage
  out=$2
  shift 2
fi
[ $# -ge 1 ] || usage
program=$1
shift
if [ -n "$out" ]; then
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
seconds=${TRANSCRIPT_SECONDS:-60}

passed=0
failed=0
for answers in "$@"; do
  name=$(basename "$answers" .in)
  expected=${answers%.in}.out
  actual=$out/$name.actual
  status=0
  timeout "$seconds" "$program" < "$answers" > "$actual" || status=$?
  if [ "$status" -eq 0 ] && cmp -s "$expected" "$actual"; then
    passed=$((passed + 1))
    continue
  fi
  failed=$((failed + 1))
  if [ "$status" -eq 124 ]; then
    echo "FAIL: $name: no end within $seconds s" >&2
  elif [ "$status" -ne 0 ]; then
    echo "FAIL: $name: exit status $status, expected 0" >&2
  else
    echo "FAIL: $name: the output differs from $expected" >&2
  fi
  if [ -f "$expected" ]; then
    diff -a "$expected" "$actual" | head -n 20 >&2 || true
  else
    echo "  (no $expected)" >&2
  fi
done
echo "$passed passed, $failed failed"
[ "$passed" -gt 0 ] && [ "$failed" -eq 0 ]
