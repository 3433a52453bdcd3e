#!/usr/bin/env bash
# Release figures: file size, start-up time, the time of three whole games
# through pipes, the instructions they execute and peak memory of the
# program, each beside a minimal C program measured in the same run.
#
#   tools/bench-startup.sh [VARIANT...]
#
# VARIANT is a value of KORVALE_RUNTIME_LINK (dynamic, static-runtime,
# static); the default measures all three. Each is built by the release
# preset in build-bench-VARIANT. RUNS (default 200) sets the number of timed
# runs per program and measurement.
#
# Start-up is a whole run with the standard input at /dev/null: the program
# writes its title and first question, finds the input at its end, reports
# "Input past end of file" and ends. The minimal C program writes a question,
# reads one byte and ends the same way.
#
# Three games is a whole run that plays three games, the answers read from a
# file and the transcript going out through a pipe (the first three games of
# the golden transcript rating_bands, then "N" to the offer of a fourth). The
# minimal C program reads the same answers and writes the same transcript,
# which it holds as one array. Each program's output is first compared with
# the golden transcript's.
#
# The times are hyperfine's (each program's runs after five warm-up runs; its
# own report is shown; the three games are timed BATCH runs at a time, see
# below); the ratio "x" is a program's median over the dynamic minimal C
# program's median. Peak memory is the maximum resident set size
# that GNU time reports (%M), the largest of five runs. The instructions that
# one run of the three games executes are counted with valgrind (repeatable
# where the times are not).
#
# The exit status is 1 when the build's default link (KORVALE_RUNTIME_LINK in
# CMakeLists.txt) misses the goal: start-up and three games each within 1.5
# times, and peak memory within 1.6 times, those of the minimal C program.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh bench

runs=${RUNS:-200}
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(dynamic static-runtime static)
jobs=$(nproc 2>/dev/null || echo 2)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The three games, answers and transcript, as tools/bench-games.sh cuts them.
tools/bench-games.sh "$work"

# The baselines: as little as a program can do and still ask a question, or
# play the three games.
cat > "$work/minimal.c" <<'EOF'
#include <unistd.h>
int main(void) {
  static const char question[] = "SHOULD I PLAY MY BEST STRATEGY? ";
  static const char report[] = "\r\nInput past end of file\r\n";
  char answer[64];
  if (write(1, question, sizeof question - 1) < 0) return 1;
  if (read(0, answer, 1) <= 0 && write(1, report, sizeof report - 1) < 0) return 1;
  return 0;
}
EOF
{
  echo '#include <unistd.h>'
  echo 'static const unsigned char transcript[] = {'
  od -An -v -tu1 "$work/games.out" | sed 's/\([0-9][0-9]*\)/\1,/g'
  echo '};'
  cat <<'EOF'
int main(void) {
  /* Reads every answer, then writes the whole transcript. */
  char answers[4096];
  while (read(0, answers, sizeof answers) > 0) {
  }
  const unsigned char* at = transcript;
  size_t left = sizeof transcript;
  while (left > 0) {
    ssize_t n = write(1, at, left);
    if (n <= 0) return 1;
    at += n;
    left -= (size_t)n;
  }
  return 0;
}
EOF
} > "$work/minimal-games.c"

cc -O2 -o "$work/minimal-c" "$work/minimal.c"
cc -O2 -static -o "$work/minimal-c-static" "$work/minimal.c"
cc -O2 -o "$work/minimal-games-c" "$work/minimal-games.c"
cc -O2 -static -o "$work/minimal-games-c-static" "$work/minimal-games.c"

labels=("minimal C (dynamic)" "minimal C (static)")
programs=("$work/minimal-c" "$work/minimal-c-static")
game_programs=("$work/minimal-games-c" "$work/minimal-games-c-static")
for variant in "${variants[@]}"; do
  build="build-bench-$variant"
  echo "Building $build (KORVALE_RUNTIME_LINK=$variant)" >&2
  cmake --preset release -B "$build" -DKORVALE_RUNTIME_LINK="$variant" --log-level=WARNING \
    > "$work/configure.log" || { cat "$work/configure.log" >&2; exit 1; }
  cmake --build "$build" -j "$jobs" --target korvale > "$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; exit 1; }
  labels+=("korvale ($variant)")
  programs+=("$PWD/$build/korvale")
  game_programs+=("$PWD/$build/korvale")
done

for i in "${!labels[@]}"; do
  "${game_programs[$i]}" < "$work/games.in" > "$work/output" ||
    { echo "${labels[$i]}: exit status $? in the three games" >&2; exit 1; }
  cmp -s "$work/output" "$work/games.out" ||
    { echo "${labels[$i]}: output other than the golden transcript's" >&2; exit 1; }
done

echo
echo "Host: $(uname -srm); $(cc --version | head -n 1); $(hyperfine --version); $runs runs each"
echo
printf '%-26s %10s %10s  %s\n' "program" "size" "stripped" "shared libraries"
for i in "${!labels[@]}"; do
  program=${game_programs[$i]}
  strip -o "$work/stripped" "$program"
  libraries=$( (ldd "$program" 2>/dev/null || true) | awk '/=>/ {print $1}' | sed 's/\.so.*//' |
    paste -sd ' ' -)
  [ -n "$libraries" ] || libraries="(static)"
  printf '%-26s %10d %10d  %s\n' "${labels[$i]}" "$(stat -c %s "$program")" \
    "$(stat -c %s "$work/stripped")" "$libraries"
done
echo "(the minimal C programs for the three games hold the $(stat -c %s "$work/games.out")-byte transcript)"

# hyperfine times each program's start-up as it is (its children's standard
# input is /dev/null). It cannot give a child a file as its input but through
# a shell, whose own start-up it can take out of the figures only to within
# some 5 ms: each timed command of the three games is a shell that plays
# them BATCH times in a row (default 20), and the figures are per game run.
batch=${BATCH:-20}
timed() {
  local json=$1 input=$2 i
  shift 2
  local commands=()
  [ "$input" != /dev/null ] || commands=(-N)
  for i in "${!labels[@]}"; do
    if [ "$input" = /dev/null ]; then
      commands+=(--command-name "${labels[$i]}" "$(printf %q "$1")")
    else
      commands+=(--command-name "${labels[$i]}"
        "for i in $(seq -s ' ' "$batch"); do $(printf '%q < %q' "$1" "$input"); done")
    fi
    shift
  done
  hyperfine --style basic --runs "$runs" --warmup 5 --output pipe --export-json "$json" \
    "${commands[@]}"
}
echo
echo "Start-up, standard input at /dev/null:"
timed "$work/startup.json" /dev/null "${programs[@]}"
echo
echo "Three whole games ($(stat -c %s "$work/games.in") bytes in, $(stat -c %s "$work/games.out") out)," \
  "$batch runs in a row per timed command:"
timed "$work/games.json" "$work/games.in" "${game_programs[@]}"

# The largest peak resident set size (KiB) of five runs.
peak() {
  local most=0 kib
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f %M -o "$work/peak" "$1" < "$2" > /dev/null 2> /dev/null
    kib=$(cat "$work/peak")
    [ "$kib" -le "$most" ] || most=$kib
  done
  echo "$most"
}
# Per program: peak memory at start-up and in the three games, and the
# instructions of the three games.
: > "$work/counts"
for i in "${!labels[@]}"; do
  valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/valgrind.log" \
    "${game_programs[$i]}" < "$work/games.in" > /dev/null 2>&1
  instructions=$(awk '/Collected :/ {print $NF; exit}' "$work/valgrind.log")
  echo "$(peak "${programs[$i]}" /dev/null) $(peak "${game_programs[$i]}" "$work/games.in")" \
    "${instructions:?no instruction count from valgrind}" >> "$work/counts"
done

# The ratio summary against the dynamic minimal C program, and the verdict
# on the build's default link.
default=$(sed -n 's/^set(KORVALE_RUNTIME_LINK "\([a-z-]*\)".*/\1/p' CMakeLists.txt)
python3 - "$work/startup.json" "$work/games.json" "$batch" "$work/counts" "$default" \
  "${labels[@]}" << 'EOF'
import json
import sys

startup_json, games_json, batch, counts_file, default = sys.argv[1:6]
labels = sys.argv[6:]
with open(startup_json) as f:
    startup = [r["median"] for r in json.load(f)["results"]]
with open(games_json) as f:
    games = [r["median"] / int(batch) for r in json.load(f)["results"]]
with open(counts_file) as f:
    counts = [[int(v) for v in line.split()] for line in f]

print()
print(f"{'program':26} {'start-up':>9} {'x':>5} {'3 games':>9} {'x':>5} {'peak KiB':>8} {'x':>5}"
      f" {'3 games':>8} {'x':>5} {'instructions':>13} {'x':>6}")
verdict = 0
for i, label in enumerate(labels):
    figures = (startup[i], games[i], *counts[i])
    base = (startup[0], games[0], *counts[0])
    x = [a / b for a, b in zip(figures, base)]
    print(f"{label:26} {startup[i] * 1e6:7.0f}us {x[0]:5.2f} {games[i] * 1e6:7.0f}us {x[1]:5.2f}"
          f" {counts[i][0]:8} {x[2]:5.2f} {counts[i][1]:8} {x[3]:5.2f} {counts[i][2]:13,}"
          f" {x[4]:6.1f}")
    if label.startswith("korvale"):
        met = x[0] <= 1.5 and x[1] <= 1.5 and x[2] <= 1.6 and x[3] <= 1.6
        if not met and label == f"korvale ({default})":
            verdict = 1
        labels[i] = f"  {label:26} {'meets the goal' if met else 'misses the goal'}"
print()
print("Times are hyperfine's medians; x is the ratio to the dynamic minimal C program.")
print("Goal: start-up and three games within 1.50x, peak memory within 1.60x of it.")
print(f"The build's default link is {default}.")
print("\n".join(line for line in labels if line.startswith("  ")))
sys.exit(verdict)
EOF
