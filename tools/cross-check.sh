#!/usr/bin/env bash
# Checks that the program's numbers and bytes do not depend on the host: the
# program is built with Debian's cross compilers for s390x (64-bit,
# big-endian) and aarch64 (64-bit, little-endian, another instruction set),
# and each build, run under qemu-user, must write every golden transcript
# byte for byte and agree with the model of tests/model on SESSIONS random
# sessions.
#   tools/cross-check.sh [SESSIONS] [JOBS]
# The builds are in build-cross-ARCH; a failing model session leaves its
# answers and both outputs in build-cross-ARCH/model-failures.
set -euo pipefail
cd "$(dirname "$0")/.."
sessions=${1:-300}
jobs=${2:-$(nproc)}
seed=7

# name, GNU triple, emulator, ELF machine number, byte order (ELF EI_DATA:
# 1 little-endian, 2 big-endian).
targets=(
  "s390x s390x-linux-gnu qemu-s390x 22 2"
  "aarch64 aarch64-linux-gnu qemu-aarch64 183 1"
)

fail() {
  echo "cross-check: $*" >&2
  exit 1
}

byte_at() { od -An -tu1 -j "$2" -N 1 "$1" | tr -d ' '; }

# The ELF header must name a 64-bit program for the machine and byte order
# wanted, so that an emulator, and not the host, runs it.
check_elf() {
  local program=$1 machine=$2 order=$3 found
  [ "$(od -An -c -j 1 -N 3 "$program" | tr -d ' ')" = ELF ] || fail "$program is not an ELF file"
  [ "$(byte_at "$program" 4)" = 2 ] || fail "$program is not a 64-bit program"
  [ "$(byte_at "$program" 5)" = "$order" ] || fail "$program has byte order $(byte_at "$program" 5), not $order"
  if [ "$order" = 2 ]; then
    found=$(($(byte_at "$program" 18) * 256 + $(byte_at "$program" 19)))
  else
    found=$(($(byte_at "$program" 19) * 256 + $(byte_at "$program" 18)))
  fi
  [ "$found" = "$machine" ] || fail "$program is for ELF machine $found, not $machine"
  if command -v file > /dev/null; then echo "$program: $(file -b "$program")"; fi
}

build() {
  local name=$1 triple=$2 dir=build-cross-$1
  cmake -S . -B "$dir" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$name" \
    -DCMAKE_CXX_COMPILER="$triple-g++" -DCMAKE_BUILD_TYPE=Release -DKORVALE_TESTS=OFF > /dev/null
  cmake --build "$dir" -j "$jobs" --target korvale > "$dir/build.log" 2>&1 ||
    { cat "$dir/build.log" >&2; fail "the $name build failed"; }
}

# Runs the transcripts and the sessions for one build; writes a report to
# build-cross-NAME/report and ends with status 0 when everything agreed.
check() {
  local name=$1 triple=$2 emulator=$3 dir=build-cross-$1
  local runner=$dir/run-under-qemu runs=$dir/qemu-runs
  local passed=0 failed=0 total=0 status answers expected actual
  # Every run of the program goes through this wrapper, which counts it.
  cat > "$runner" << EOF
#!/bin/sh
echo run >> '$PWD/$runs'
exec $emulator -L /usr/$triple '$PWD/$dir/korvale' "\$@"
EOF
  chmod +x "$runner"
  : > "$runs"
  mkdir -p "$dir/transcripts"
  for answers in tests/transcripts/*.in; do
    expected=${answers%.in}.out
    actual=$dir/transcripts/$(basename "${answers%.in}").actual
    total=$((total + 1))
    status=0
    "$runner" < "$answers" > "$actual" || status=$?
    if [ "$status" -eq 0 ] && cmp -s "$expected" "$actual"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "$name: $(basename "$answers" .in) differs (exit status $status)"
      cmp "$expected" "$actual" || true
    fi
  done
  echo "$name: transcripts: $passed passed, $failed failed"
  status=0
  python3 tests/model/differential.py "$runner" --sessions "$sessions" --seed "$seed" \
    --keep "$dir/model-failures" > "$dir/differential.log" 2>&1 || status=$?
  sed "s/^/$name: sessions: /" "$dir/differential.log"
  local counted
  counted=$(wc -l < "$runs")
  echo "$name: runs under $emulator: $counted"
  [ "$total" -gt 0 ] && [ "$failed" -eq 0 ] && [ "$status" -eq 0 ] &&
    [ "$counted" -eq $((total + sessions)) ]
}

command -v python3 > /dev/null || fail "python3 is missing"
for target in "${targets[@]}"; do
  read -r name triple emulator machine order <<< "$target"
  command -v "$triple-g++" > /dev/null || fail "$triple-g++ is missing"
  command -v "$emulator" > /dev/null || fail "$emulator is missing"
  build "$name" "$triple"
  check_elf "build-cross-$name/korvale" "$machine" "$order"
done

# The emulated runs of the two builds go side by side.
pids=()
for target in "${targets[@]}"; do
  read -r name triple emulator machine order <<< "$target"
  check "$name" "$triple" "$emulator" > "build-cross-$name/report" 2>&1 &
  pids+=($!)
done
result=0
for i in "${!targets[@]}"; do
  read -r name _ <<< "${targets[$i]}"
  wait "${pids[$i]}" || { result=1; echo "cross-check: $name FAILED" >&2; }
  cat "build-cross-$name/report"
done
[ "$result" -eq 0 ] && echo "cross-check: s390x and aarch64 agree with the transcripts and the model"
exit "$result"
