#!/usr/bin/env bash
# Release figures: file size, start-up time, the time of three whole games
# through pipes and peak memory of the program, each beside a minimal C
# program measured in the same run.
#
#   tools/bench-startup.sh [VARIANT...]
#
# VARIANT is a value of KORVALE_RUNTIME_LINK (dynamic, static-runtime,
# static); the default measures all three. Each is built in Release in
# build-bench-VARIANT. RUNS (default 300) sets the number of timed runs per
# program and measurement.
#
# Start-up is the time from fork() to the first prompt "? " arriving on the
# output pipe, with the standard input at /dev/null: the program writes its
# title and first question, finds the input at its end, reports "Input past
# end of file" and ends. The minimal C program writes a question and its
# prompt, reads one byte and ends the same way.
#
# Three games is the time from fork() to the end of a run that plays three
# whole games, answers coming in through one pipe and the transcript going
# out through another (the first three games of the golden transcript
# rating_bands, then "N" to the offer of a fourth). The minimal C program
# reads the same answers and writes the same transcript, which it holds as
# one array. Every run's output is compared with the golden transcript's.
# Besides the wall time, the CPU time (user and system) of the child is shown.
#
# Peak memory is the maximum resident set size that wait4() reports for each
# run (the figure /usr/bin/time -v prints, which is shown once per program as
# a check when it is installed). The programs run in turn, round after round,
# so that a slow moment of the machine falls on all of them alike; the ratio
# "x" is the median over the rounds of the program's figure over the dynamic
# minimal C program's figure of the same round. When valgrind is installed,
# the instructions that one run of the three games executes are counted too
# (repeatable where the times are not).
#
# The exit status is 1 when the build's default link (KORVALE_RUNTIME_LINK in
# CMakeLists.txt) misses the goal: start-up and three games each within 1.5
# times, and peak memory within 1.6 times, those of the minimal C program.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-300}
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(dynamic static-runtime static)
jobs=$(nproc 2>/dev/null || echo 2)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The three games: the golden transcript's answers up to the third offer of
# another game, answered "N", and its output up to that offer followed by the
# echoed answer and the farewell.
golden=tests/transcripts/rating_bands
offer="DO YOU WANT TO PLAY ANOTHER GAME? "
# An answer to the offer of another game is the "Y" followed by the answer
# "X" to the choice of pieces; the first such pair is the opening's.
third_offer_line=$(awk '{ line[NR] = $0 } END {
    for (i = 2; i < NR; i++) if (line[i] == "Y\r" && line[i + 1] == "X\r" && ++offers == 3) {
      print i; exit } }' "$golden.in")
[ -n "$third_offer_line" ] || { echo "no third game in $golden.in" >&2; exit 1; }
head -n "$((third_offer_line - 1))" "$golden.in" > "$work/games.in"
printf 'N\r\n' >> "$work/games.in"
offer_at=$(grep -abo "$offer" "$golden.out" | sed -n 3p | cut -d: -f1)
{ head -c "$((offer_at + ${#offer}))" "$golden.out"; printf 'N\r\nTHANKS FOR PLAYING\r\n'; } \
  > "$work/games.out"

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

# The timer: runs each program in turn, RUNS rounds.
cat > "$work/harness.c" <<'EOF'
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static int by_value(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static char* read_file(const char* name, size_t* length) {
  FILE* f = fopen(name, "rb");
  if (!f) return NULL;
  char* text = malloc(1 << 20);
  *length = fread(text, 1, 1 << 20, f);
  fclose(f);
  return text;
}

/* The answers to give (NULL: /dev/null as the input) and the output to expect
   (NULL: any output with a prompt "? " in it). */
static const char* input;
static size_t input_length;
static const char* expected;
static size_t expected_length;
static char output[1 << 20];

/* One run: microseconds to the prompt and to the end, CPU microseconds, peak
   RSS in KiB. */
static int run_once(const char* program, double* prompt_us, double* end_us, double* cpu_us,
                    long* rss_kib) {
  int out[2], in[2];
  if (pipe(out) != 0 || (input && pipe(in) != 0)) return -1;
  double start = now_us();
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(input ? in[0] : null, 0);
    dup2(out[1], 1);
    dup2(null, 2);
    close(out[0]);
    close(out[1]);
    if (input) {
      close(in[0]);
      close(in[1]);
    }
    execl(program, program, (char*)NULL);
    _exit(127);
  }
  close(out[1]);
  if (input) {
    /* The answers fit in the pipe's buffer: all go in at once. */
    close(in[0]);
    if (write(in[1], input, input_length) != (ssize_t)input_length) return -1;
    close(in[1]);
  }
  char last = 0;
  size_t length = 0;
  *prompt_us = -1;
  for (;;) {
    ssize_t n = read(out[0], output + length, sizeof output - length);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && *prompt_us < 0; i++) {
      if (last == '?' && output[length + i] == ' ') *prompt_us = now_us() - start;
      last = output[length + i];
    }
    length += (size_t)n;
  }
  int status;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return -1;
  *end_us = now_us() - start;
  close(out[0]);
  *cpu_us = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
            (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  *rss_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || *prompt_us < 0) return -1;
  if (expected && (length != expected_length || memcmp(output, expected, length) != 0)) return -2;
  return 0;
}

static double median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, by_value);
  return values[count / 2];
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s RUNS INPUT|- EXPECTED|- PROGRAM...\n", argv[0]);
    return 2;
  }
  int runs = atoi(argv[1]);
  if (strcmp(argv[2], "-") != 0 && !(input = read_file(argv[2], &input_length))) return 2;
  if (strcmp(argv[3], "-") != 0 && !(expected = read_file(argv[3], &expected_length))) return 2;
  int count = argc - 4;
  char** programs = argv + 4;
  size_t cells = (size_t)(runs * count);
  double* prompt = calloc(cells, sizeof *prompt);
  double* end = calloc(cells, sizeof *end);
  double* cpu = calloc(cells, sizeof *cpu);
  double* rss = calloc(cells, sizeof *rss);
  double* ratio = calloc((size_t)runs, sizeof *ratio);
  for (int round = -5; round < runs; round++) { /* five rounds to warm the caches */
    for (int p = 0; p < count; p++) {
      double prompt_us, end_us, cpu_us;
      long rss_kib;
      int failure = run_once(programs[p], &prompt_us, &end_us, &cpu_us, &rss_kib);
      if (failure != 0) {
        fprintf(stderr, "%s: %s\n", programs[p],
                failure == -2 ? "output other than the golden transcript's"
                              : "no prompt, or a status other than 0");
        return 1;
      }
      if (round < 0) continue;
      prompt[p * runs + round] = prompt_us;
      end[p * runs + round] = end_us;
      cpu[p * runs + round] = cpu_us;
      rss[p * runs + round] = (double)rss_kib;
    }
  }
  /* One line per program: the medians of the time to the prompt, its 90th
     percentile, the medians of the time to the end, of the CPU time and of
     the peak RSS, the largest peak RSS, then the medians over the rounds of
     the ratios to the first program of the time to the prompt, of the time
     to the end and of the peak RSS. */
  for (int p = 0; p < count; p++) {
    double* own[] = {prompt + p * runs, end + p * runs, rss + p * runs};
    double ratios[3];
    for (int m = 0; m < 3; m++) {
      double* base[] = {prompt, end, rss};
      for (int r = 0; r < runs; r++) ratio[r] = own[m][r] / base[m][r];
      ratios[m] = median(ratio, runs);
    }
    double p90;
    double prompt_median = median(prompt + p * runs, runs);
    p90 = prompt[p * runs + runs * 9 / 10];
    double rss_median = median(rss + p * runs, runs);
    printf("%s %.0f %.0f %.0f %.0f %.0f %.0f %.3f %.3f %.3f\n", programs[p], prompt_median, p90,
           median(end + p * runs, runs), median(cpu + p * runs, runs), rss_median,
           rss[p * runs + runs - 1], ratios[0], ratios[1], ratios[2]);
  }
  return 0;
}
EOF

cc -O2 -o "$work/harness" "$work/harness.c"
cc -O2 -o "$work/minimal-c" "$work/minimal.c"
cc -O2 -static -o "$work/minimal-c-static" "$work/minimal.c" 2>/dev/null || true
cc -O2 -o "$work/minimal-games-c" "$work/minimal-games.c"
cc -O2 -static -o "$work/minimal-games-c-static" "$work/minimal-games.c" 2>/dev/null || true

programs=("$work/minimal-c")
game_programs=("$work/minimal-games-c")
labels=("minimal C (dynamic)")
if [ -x "$work/minimal-c-static" ] && [ -x "$work/minimal-games-c-static" ]; then
  programs+=("$work/minimal-c-static")
  game_programs+=("$work/minimal-games-c-static")
  labels+=("minimal C (static)")
fi
for variant in "${variants[@]}"; do
  build="build-bench-$variant"
  echo "Building $build (KORVALE_RUNTIME_LINK=$variant)" >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALE_TESTS=OFF \
    -DKORVALE_RUNTIME_LINK="$variant" > "$work/configure.log" ||
    { cat "$work/configure.log" >&2; exit 1; }
  cmake --build "$build" -j "$jobs" --target korvale > "$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; exit 1; }
  programs+=("$PWD/$build/korvale")
  game_programs+=("$PWD/$build/korvale")
  labels+=("korvale ($variant)")
done

echo
echo "Host: $(uname -srm); $(cc --version | head -n 1); $runs runs per program"
echo
printf '%-26s %10s %10s  %s\n' "program" "size" "stripped" "shared libraries"
for i in "${!programs[@]}"; do
  program=${programs[$i]}
  strip -o "$work/stripped" "$program"
  libraries=$( (ldd "$program" 2>/dev/null || true) | awk '/=>/ {print $1}' | sed 's/\.so.*//' | paste -sd ' ' -)
  [ -n "$libraries" ] || libraries="(static)"
  printf '%-26s %10d %10d  %s\n' "${labels[$i]}" "$(stat -c %s "$program")" \
    "$(stat -c %s "$work/stripped")" "$libraries"
done
echo "(the minimal C programs for the three games hold the $(stat -c %s "$work/games.out")-byte transcript)"

"$work/harness" "$runs" - - "${programs[@]}" > "$work/startup"
"$work/harness" "$runs" "$work/games.in" "$work/games.out" "${game_programs[@]}" > "$work/games"

echo
echo "Start-up, standard input at /dev/null:"
printf '%-26s %12s %12s %10s %10s %7s %7s\n' "program" "prompt (us)" "prompt p90" \
  "RSS (KiB)" "RSS max" "time x" "RSS x"
i=0
while read -r _ prompt p90 _ _ rss rss_max time_x _ rss_x; do
  printf '%-26s %12s %12s %10s %10s %7.2f %7.2f\n' "${labels[$i]}" "$prompt" "$p90" \
    "$rss" "$rss_max" "$time_x" "$rss_x"
  i=$((i + 1))
done < "$work/startup"

echo
echo "Three whole games through pipes ($(stat -c %s "$work/games.in") bytes in, $(stat -c %s "$work/games.out") out):"
printf '%-26s %12s %12s %10s %10s %7s %7s\n' "program" "end (us)" "CPU (us)" \
  "RSS (KiB)" "RSS max" "time x" "RSS x"
i=0
while read -r _ _ _ end cpu rss rss_max _ time_x rss_x; do
  printf '%-26s %12s %12s %10s %10s %7.2f %7.2f\n' "${labels[$i]}" "$end" "$cpu" \
    "$rss" "$rss_max" "$time_x" "$rss_x"
  i=$((i + 1))
done < "$work/games"

if [ -x /usr/bin/time ]; then
  echo
  echo "Check with /usr/bin/time -v (one run each), maximum resident set size (KiB):"
  printf '  %-26s %10s %12s\n' "program" "start-up" "three games"
  for i in "${!programs[@]}"; do
    startup_kib=$( { /usr/bin/time -v "${programs[$i]}" < /dev/null > /dev/null; } 2>&1 |
      awk -F': ' '/Maximum resident set size/ {print $2}')
    games_kib=$( { /usr/bin/time -v "${game_programs[$i]}" < "$work/games.in" > /dev/null; } 2>&1 |
      awk -F': ' '/Maximum resident set size/ {print $2}')
    printf '  %-26s %10s %12s\n' "${labels[$i]}" "$startup_kib" "$games_kib"
  done
fi

if command -v valgrind > /dev/null; then
  echo
  echo "Instructions executed by one run of the three games (valgrind, repeatable):"
  for i in "${!programs[@]}"; do
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --log-file="$work/valgrind.log" \
      "${game_programs[$i]}" < "$work/games.in" > /dev/null 2>&1 &&
      awk '/Collected :/ {print $NF; exit}' "$work/valgrind.log")
    printf '  %-26s %14s\n' "${labels[$i]}" "${count:-?}"
  done
fi

# The exit status tells whether the build's default link meets the goal.
default=$(sed -n 's/^set(KORVALE_RUNTIME_LINK "\([a-z-]*\)".*/\1/p' CMakeLists.txt)
echo
echo "Ratios are medians over the rounds against the dynamic minimal C program. Goal:"
echo "start-up and three games within 1.50x and peak memory within 1.60x of it."
echo "The build's default link is $default."
verdict=0
i=0
exec 3< "$work/games"
while read -r _ _ _ _ _ _ _ startup_x _ startup_rss_x; do
  read -r _ _ _ _ _ _ _ _ games_x games_rss_x <&3
  case "${labels[$i]}" in
    korvale*)
      if awk -v a="$startup_x" -v b="$games_x" -v r="$startup_rss_x" -v s="$games_rss_x" \
        -v l="${labels[$i]}" 'BEGIN { ok = (a <= 1.5 && b <= 1.5 && r <= 1.6 && s <= 1.6);
          printf "  %-26s %s\n", l, ok ? "meets the goal" : "misses the goal"; exit !ok }'; then
        :
      elif [ "${labels[$i]}" = "korvale ($default)" ]; then
        verdict=1
      fi
      ;;
  esac
  i=$((i + 1))
done < "$work/startup"
exit $verdict
