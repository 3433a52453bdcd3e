#!/usr/bin/env bash
# Release figures: file size, start-up time and peak memory of the program,
# each beside a minimal C program measured in the same run.
#
#   tools/bench-startup.sh [VARIANT...]
#
# VARIANT is a value of KORVALE_RUNTIME_LINK (dynamic, static-runtime,
# static); the default measures all three. Each is built in Release in
# build-bench-VARIANT. RUNS (default 300) sets the number of timed runs per
# program.
#
# Start-up is the time from fork() to the first prompt "? " arriving on the
# output pipe, with the standard input at /dev/null: the program writes its
# title and first question, finds the input at its end, reports "Input past
# end of file" and ends. The minimal C program writes a question and its
# prompt, reads one byte and ends the same way. Peak memory is the maximum
# resident set size that wait4() reports for each run (the figure
# /usr/bin/time -v prints, which is shown once per program as a check when
# it is installed). The programs run in turn, round after round, so that a
# slow moment of the machine falls on all of them alike. The exit status is
# 1 when the build's default link (KORVALE_RUNTIME_LINK in CMakeLists.txt)
# misses the goal: start-up within 1.5 times and peak memory within 1.6
# times those of the minimal C program.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-300}
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(dynamic static-runtime static)
jobs=$(nproc 2>/dev/null || echo 2)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The baseline: as little as a program can do and still ask a question.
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

/* One run: microseconds to the prompt and to the end, peak RSS in KiB. */
static int run_once(const char* program, double* prompt_us, double* end_us, long* rss_kib) {
  int out[2];
  if (pipe(out) != 0) return -1;
  double start = now_us();
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(null, 2);
    close(out[0]);
    close(out[1]);
    execl(program, program, (char*)NULL);
    _exit(127);
  }
  close(out[1]);
  char buffer[4096];
  char last = 0;
  *prompt_us = -1;
  for (;;) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && *prompt_us < 0; i++) {
      if (last == '?' && buffer[i] == ' ') *prompt_us = now_us() - start;
      last = buffer[i];
    }
  }
  int status;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return -1;
  *end_us = now_us() - start;
  close(out[0]);
  *rss_kib = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || *prompt_us < 0) return -1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s RUNS PROGRAM...\n", argv[0]);
    return 2;
  }
  int runs = atoi(argv[1]);
  int count = argc - 2;
  double* prompt = calloc((size_t)(runs * count), sizeof *prompt);
  double* end = calloc((size_t)(runs * count), sizeof *end);
  double* rss = calloc((size_t)(runs * count), sizeof *rss);
  for (int round = -5; round < runs; round++) { /* five rounds to warm the caches */
    for (int p = 0; p < count; p++) {
      double prompt_us, end_us;
      long rss_kib;
      if (run_once(argv[p + 2], &prompt_us, &end_us, &rss_kib) != 0) {
        fprintf(stderr, "%s: no prompt, or a status other than 0\n", argv[p + 2]);
        return 1;
      }
      if (round < 0) continue;
      prompt[p * runs + round] = prompt_us;
      end[p * runs + round] = end_us;
      rss[p * runs + round] = (double)rss_kib;
    }
  }
  /* One line per program: median and 90th percentile of the time to the
     prompt, median time to the end, median and largest peak RSS. */
  for (int p = 0; p < count; p++) {
    qsort(prompt + p * runs, (size_t)runs, sizeof *prompt, by_value);
    qsort(end + p * runs, (size_t)runs, sizeof *end, by_value);
    qsort(rss + p * runs, (size_t)runs, sizeof *rss, by_value);
    printf("%s %.0f %.0f %.0f %.0f %.0f\n", argv[p + 2], prompt[p * runs + runs / 2],
           prompt[p * runs + runs * 9 / 10], end[p * runs + runs / 2], rss[p * runs + runs / 2],
           rss[p * runs + runs - 1]);
  }
  return 0;
}
EOF

cc -O2 -o "$work/harness" "$work/harness.c"
cc -O2 -o "$work/minimal-c" "$work/minimal.c"
cc -O2 -static -o "$work/minimal-c-static" "$work/minimal.c" 2>/dev/null || true

programs=("$work/minimal-c")
labels=("minimal C (dynamic)")
[ -x "$work/minimal-c-static" ] && programs+=("$work/minimal-c-static") && labels+=("minimal C (static)")
for variant in "${variants[@]}"; do
  build="build-bench-$variant"
  echo "Building $build (KORVALE_RUNTIME_LINK=$variant)" >&2
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALE_TESTS=OFF \
    -DKORVALE_RUNTIME_LINK="$variant" > "$work/configure.log" ||
    { cat "$work/configure.log" >&2; exit 1; }
  cmake --build "$build" -j "$jobs" --target korvale > "$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; exit 1; }
  programs+=("$PWD/$build/korvale")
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

"$work/harness" "$runs" "${programs[@]}" > "$work/figures"
echo
printf '%-26s %12s %12s %12s %10s %10s %7s %7s\n' "program" "prompt (us)" "prompt p90" \
  "end (us)" "RSS (KiB)" "RSS max" "time x" "RSS x"
read -r _ base_prompt _ _ base_rss _ < <(head -n 1 "$work/figures")
i=0
while read -r _ prompt p90 end rss rss_max; do
  time_ratio=$(awk -v a="$prompt" -v b="$base_prompt" 'BEGIN {printf "%.2f", a / b}')
  rss_ratio=$(awk -v a="$rss" -v b="$base_rss" 'BEGIN {printf "%.2f", a / b}')
  printf '%-26s %12s %12s %12s %10s %10s %7s %7s\n' "${labels[$i]}" "$prompt" "$p90" "$end" \
    "$rss" "$rss_max" "$time_ratio" "$rss_ratio"
  i=$((i + 1))
done < "$work/figures"

if [ -x /usr/bin/time ]; then
  echo
  echo "Check with /usr/bin/time -v (one run each), maximum resident set size:"
  for i in "${!programs[@]}"; do
    kib=$( { /usr/bin/time -v "${programs[$i]}" < /dev/null > /dev/null; } 2>&1 |
      awk -F': ' '/Maximum resident set size/ {print $2}')
    printf '  %-26s %6s KiB\n' "${labels[$i]}" "$kib"
  done
fi

# The exit status tells whether the build's default link meets the goal.
default=$(sed -n 's/^set(KORVALE_RUNTIME_LINK "\([a-z-]*\)".*/\1/p' CMakeLists.txt)
echo
echo "Ratios are against the dynamic minimal C program. Goal: start-up within"
echo "1.50x and peak memory within 1.60x of it. The build's default link is $default."
verdict=0
i=0
while read -r _ prompt _ _ rss _; do
  case "${labels[$i]}" in
    korvale*)
      if awk -v t="$prompt" -v bt="$base_prompt" -v r="$rss" -v br="$base_rss" -v l="${labels[$i]}" \
        'BEGIN { ok = (t / bt <= 1.5 && r / br <= 1.6); printf "  %-26s %s\n", l, ok ? "meets the goal" : "misses the goal"; exit !ok }'; then
        :
      elif [ "${labels[$i]}" = "korvale ($default)" ]; then
        verdict=1
      fi
      ;;
  esac
  i=$((i + 1))
done < "$work/figures"
exit $verdict
