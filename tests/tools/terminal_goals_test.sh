#!/usr/bin/env bash
# The terminal's byte goals on the three scripted games, typed key by key at
# an 80x25 pseudo-terminal: the session's bytes against the old whole-screen
# drawing's (its recorded figure), the move replies and every reply at 9600
# baud, the write calls per key. The driver holds the goals and fails when
# one is missed; the latency, which varies with the machine, is left to
# tools/bench-terminal.sh.
#   tests/tools/terminal_goals_test.sh SOURCE_DIR DRIVER PROGRAM
set -euo pipefail

source=$1 driver=$2 program=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$source/tools/bench-games.sh" "$scratch"
"$driver" --quick --recorded-baseline --transcript "$scratch/games.out" "$program" \
  "$scratch/games.in"
