#!/bin/sh
# The transcript runner refuses an output other than the transcript's: cat
# writes back the answers instead of the game. The runner's own report of the
# refusal is kept here, so that the closing line it prints for the refused
# transcript ("0 passed, 1 failed") never stands in the suite's output as if
# a test had failed; only a runner that accepts the wrong output, or reports
# it otherwise, makes this test fail, and then its report is shown.
#   runner_refuses.sh RUNNER NAME.in
set -u
runner=$1
answers=$2
name=$(basename "$answers" .in)
status=0
report=$("$runner" cat "$answers" 2>&1) || status=$?
if [ "$status" -eq 1 ] &&
  printf '%s\n' "$report" | grep -q "^FAIL: $name: the output differs" &&
  [ "$(printf '%s\n' "$report" | tail -n 1)" = "0 passed, 1 failed" ]; then
  echo "the runner refused cat's output for $name, with status 1"
  exit 0
fi
echo "the runner did not refuse cat's output for $name as it must (status $status); it said:"
printf '%s\n' "$report" | sed 's/^/  | /'
exit 1
