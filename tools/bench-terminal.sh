#!/usr/bin/env bash
# The program at a terminal: three scripted whole games typed key by key at
# an 80x25 pseudo-terminal, and what the terminal receives, beside minimal C
# programs on the same kind of terminal.
#
#   tools/bench-terminal.sh [--quick] [PROGRAM]
#
# PROGRAM is the program to measure; the default is the release build of
# this checkout (the release preset, the build's default link), built in
# build-bench-terminal with the driver, bench/terminal/terminal_bench.cpp.
# --quick measures the bytes alone (figures 1 to 4). ROUNDS (default 200)
# sets the timed rounds of each latency figure. SESSION=FILE keeps every byte
# the terminal received in the session in FILE, so that a change meant to
# keep the output can be checked to keep it byte for byte (cmp).
#
# The games are those of tools/bench-startup.sh (tools/bench-games.sh cuts
# them): each answer is typed a key at a time, then Enter, and each key only
# once the program waits for it (it sleeps in its poll of the terminal or a
# read of it, has read every key typed, and every byte it wrote has been
# read back). The figures:
#
# 1. Bytes: everything the terminal received in the session, and that over
#    the same figure for the program at commit 0fa84e2, whose screen was
#    cleared and drawn whole for every reply (built from that commit in
#    build-bench-terminal/baseline-src by the same preset). Without git
#    history only the absolute figure is printed. Goal: at most 0.25.
# 2. Replies at 9600 baud (ten bits a byte): the output that answers each
#    key, up to the program's next wait. A move reply answers the Enter of
#    an answer to "YOUR MOVE -- (ROW COL)" (the human's board, the
#    computer's reply). Goals: move replies at most 0.1 s at the median and
#    0.25 s each, every reply at most 0.35 s; the largest are named.
# 3. The bytes over the visible text of the same games' transcript through
#    a pipe (its printable characters, each character once, without line
#    ends): reported.
# 4. Write calls (the program's syscw in /proc, over its whole run) over
#    the keys typed. Goal: at most 1.05.
# 5. Latency, the program's median against its floor's, the two alternating
#    round by round, a tenth of the rounds (at least five) dropped as warm-up;
#    the programs and floors run on one processor, the driver on another,
#    where it reads without sleeping:
#    - key to echo: a letter typed at the first question, and the erase
#      key, to the echo read whole, against a C raw echo (cfmakeraw, a byte
#      read and written back); both started anew every 25 rounds, the first
#      5 of each dropped; goal at most 1.05 times;
#    - answer to the whole reply: the Enter of the first move to the last
#      byte of its reply, against a C program that writes the same bytes
#      (those the first session received) for each key, typed as many keys
#      as the program was before the one timed; at most 1.3 times; the
#      processor time each spent on the reply (/proc schedstat) is shown too;
#    - start-up to the first question: from the fork to the first screen
#      read whole ("SHOULD I PLAY MY BEST STRATEGY? " with the cursor),
#      against a C program writing the same bytes; at most 1.0 times (and,
#      without a goal, beside the same C program linked statically).
#    The C programs are built with cc -O2 (dynamically linked, as
#    bench-startup.sh's minimal C program) and make their terminal raw
#    first.
# The goals are written once, in the driver. The exit status is 1 when one
# of figures 1, 2, 4 and 5 misses its goal. The test suite's
# bench.terminal_goals checks figures 1, 2 and 4 on every run, against the
# baseline's figure as the driver recorded it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench

quick=()
if [ "${1:-}" = --quick ]; then
  quick=(--quick)
  shift
fi
build=build-bench-terminal
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)

# Builds the release program of the source folder $1 in the build folder $2
# (with the driver when it has one).
build_release() {
  local source=$1 binary=$2
  shift 2
  cmake --preset release -S "$source" -B "$binary" --log-level=WARNING > "$work/configure.log" ||
    { cat "$work/configure.log" >&2; exit 1; }
  cmake --build "$binary" -j "$jobs" --target "$@" > "$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; exit 1; }
}

echo "Building $build" >&2
build_release . "$build" korvale korvale_terminal_bench
program=${1:-$PWD/$build/korvale}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
if [ $# -gt 0 ]; then
  measured="$program"
elif [ -d .git ] || [ -f .git ]; then
  measured="$(git rev-parse --short HEAD)$(git diff --quiet HEAD 2> /dev/null || echo ' with changes')"
else
  measured="this checkout (no git history)"
fi

baseline=()
baseline_commit=0fa84e2
if [ -e .git ] && git rev-parse -q --verify "$baseline_commit^{commit}" > /dev/null 2>&1; then
  if [ ! -d "$build/baseline-src" ]; then
    mkdir -p "$build/baseline-src"
    git archive "$baseline_commit" | tar -x -C "$build/baseline-src"
  fi
  echo "Building the baseline ($baseline_commit) in $build/baseline" >&2
  build_release "$build/baseline-src" "$build/baseline" korvale
  baseline=(--baseline "$PWD/$build/baseline/korvale")
else
  echo "No git history: no baseline ($baseline_commit) to build, the bytes only as they are" >&2
fi

tools/bench-games.sh "$work"
"$program" < "$work/games.in" > "$work/output" ||
  { echo "$program: exit status $? in the three games" >&2; exit 1; }
cmp -s "$work/output" "$work/games.out" ||
  { echo "$program: output other than the golden transcript's through a pipe" >&2; exit 1; }

echo
echo "Program: $measured; baseline: $([ ${#baseline[@]} -gt 0 ] && echo "$baseline_commit" || echo none)"
echo "Host: $(uname -srm); $(nproc) processors; $(cc --version | head -n 1)"
echo
"$build/korvale_terminal_bench" "${quick[@]}" "${baseline[@]}" --rounds "${ROUNDS:-200}" \
  ${SESSION:+--session "$SESSION"} --transcript "$work/games.out" --work "$work" \
  "$program" "$work/games.in"
