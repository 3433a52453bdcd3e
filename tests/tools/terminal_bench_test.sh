#!/usr/bin/env bash
# The terminal driver of tools/bench-terminal.sh against a stand-in whose
# every reply is known (terminal_bench_fake.py logs them): the first screen
# and each key's reply exactly as many bytes as the terminal received for
# it, whichever reply is cut in several writes, carries line feeds that the
# terminal doubles or fills the terminal's buffer; the Enters that answer
# the move question found by the screen; the write calls counted, the
# stand-in's one write of its log with them.
#   tests/tools/terminal_bench_test.sh DRIVER
set -euo pipefail

driver=$1
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Answers of every kind: a first question, moves short and long, one whose
# reply outgrows the terminal's buffer, and the end.
printf 'Y\r\n3 D\r\nBIG\r\n12\r\nBIG\r\n5 F\r\nN\r\n' > "$scratch/keys"
TERMINAL_BENCH_FAKE_LOG=$scratch/log "$driver" --quick --list "$here/terminal_bench_fake.py" \
  "$scratch/keys" > "$scratch/report" || [ $? -eq 1 ] || fail "the driver failed: $(cat "$scratch/report")"
[ -s "$scratch/log" ] || fail "the stand-in wrote no log"

awk '$1 == "screen" { print } $1 == "reply" { print "key", $2, $4 ($5 == "move" ? " move" : "") }' \
  "$scratch/report" > "$scratch/measured"
grep -v '^writes ' "$scratch/log" > "$scratch/expected"
diff "$scratch/expected" "$scratch/measured" > "$scratch/diff" ||
  fail "replies other than the stand-in's (expected <, measured >): $(cat "$scratch/diff")"

total=$(awk '$1 != "writes" { sum += $NF == "move" ? $(NF - 1) : $NF } END { print sum }' "$scratch/log")
grep -q "^1\. Bytes to the terminal: $total " "$scratch/report" ||
  fail "not $total bytes in all: $(grep '^1\.' "$scratch/report")"
writes=$(($(sed -n 's/^writes //p' "$scratch/log") + 1))
keys=$(grep -c '^key ' "$scratch/log")
grep -q "^4\. Write calls / keys typed: $writes / $keys " "$scratch/report" ||
  fail "not $writes writes for $keys keys: $(grep '^4\.' "$scratch/report")"
echo "every reply measured as the stand-in wrote it"
