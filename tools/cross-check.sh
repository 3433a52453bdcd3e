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

# name, GNU triple, emulator, and the machine and byte order that
# `readelf -h` names for the build.
targets=(
  "s390x|s390x-linux-gnu|qemu-s390x|IBM S/390|big endian"
  "aarch64|aarch64-linux-gnu|qemu-aarch64|AArch64|little endian"
)

fail() {
  echo "cross-check: $*" >&2
  exit 1
}

# The ELF header must name a 64-bit program for the machine and byte order
# wanted, so that an emulator, and not the host, runs it.
check_elf() {
  local program=$1 machine=$2 order=$3 header class data found
  header=$(LC_ALL=C readelf -h "$program" 2>&1) || fail "$program is not an ELF file: $header"
  class=$(sed -n 's/^ *Class: *//p' <<< "$header")
  data=$(sed -n 's/^ *Data: *//p' <<< "$header")
  found=$(sed -n 's/^ *Machine: *//p' <<< "$header")
  [ "$class" = ELF64 ] || fail "$program is $class, not a 64-bit program"
  [[ "$data" == *", $order" ]] || fail "$program has byte order \"$data\", not $order"
  [ "$found" = "$machine" ] || fail "$program is for the machine $found, not $machine"
  echo "$program: $class, $data, $found"
}

build() {
  local name=$1 triple=$2 dir=build-cross-$1
  cmake --preset release -B "$dir" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR="$name" \
    -DCMAKE_CXX_COMPILER="$triple-g++" --log-level=WARNING > /dev/null
  cmake --build "$dir" -j "$jobs" --target korvale > "$dir/build.log" 2>&1 ||
    { cat "$dir/build.log" >&2; fail "the $name build failed"; }
}

# Runs the transcripts and the sessions for one build; writes a report to
# build-cross-NAME/report and ends with status 0 when everything agreed.
check() {
  local name=$1 triple=$2 emulator=$3 dir=build-cross-$1
  local runner=$dir/run-under-qemu runs=$dir/qemu-runs
  local failed=0 total status
  # Every run of the program goes through this wrapper, which counts it.
  cat > "$runner" << EOF
#!/bin/sh
echo run >> '$PWD/$runs'
exec $emulator -L /usr/$triple '$PWD/$dir/korvale' "\$@"
EOF
  chmod +x "$runner"
  : > "$runs"
  local transcripts=(tests/transcripts/*.in)
  total=${#transcripts[@]}
  status=0
  tools/run-transcripts.sh -o "$dir/transcripts" "$runner" "${transcripts[@]}" \
    > "$dir/transcripts.log" 2>&1 || status=$?
  sed "s/^/$name: transcripts: /" "$dir/transcripts.log"
  [ "$status" -eq 0 ] || failed=1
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
  IFS='|' read -r name triple emulator machine order <<< "$target"
  command -v "$triple-g++" > /dev/null || fail "$triple-g++ is missing"
  command -v "$emulator" > /dev/null || fail "$emulator is missing"
  build "$name" "$triple"
  check_elf "build-cross-$name/korvale" "$machine" "$order"
done

# The emulated runs of the two builds go side by side.
pids=()
for target in "${targets[@]}"; do
  IFS='|' read -r name triple emulator _ <<< "$target"
  check "$name" "$triple" "$emulator" > "build-cross-$name/report" 2>&1 &
  pids+=($!)
done
result=0
for i in "${!targets[@]}"; do
  IFS='|' read -r name _ <<< "${targets[$i]}"
  wait "${pids[$i]}" || { result=1; echo "cross-check: $name FAILED" >&2; }
  cat "build-cross-$name/report"
done
[ "$result" -eq 0 ] && echo "cross-check: s390x and aarch64 agree with the transcripts and the model"
exit "$result"
