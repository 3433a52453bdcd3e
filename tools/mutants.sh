#!/usr/bin/env bash
# Runs single-line mutants of the committed source under the whole CTest
# suite and says which ones the suite kills.
#
#   tools/mutants.sh LIST [WORKERS] [JOBS] [EXCLUDE]
#
# LIST has one mutant a line, five fields separated by tabs: a label (the
# layer, say), a file from the source root, a line number, a perl
# substitution applied to that line alone (s/>=/>/), and a note. Lines that
# start with # are skipped.
#
# Each of WORKERS (2 by default) takes every WORKERS-th mutant and has its
# own copy of the committed tree (git archive HEAD) and its own build folder
# under build-mutants/wN; it builds and tests with JOBS (2) jobs, so the run
# keeps WORKERS x JOBS cores busy at most. For each mutant it changes the
# line, rebuilds, runs ctest (--stop-on-failure, --timeout 60) and puts the
# line back. A mutant whose line the substitution leaves unchanged, or that
# does not compile (-Werror), is reported as such and is no test of the
# suite. One line a mutant goes to build-mutants/results.tsv: number, label,
# file:line, note, outcome (killed, survived, build-failed, unchanged), the
# first test that failed, seconds taken; each mutant's ctest log beside it.
#
# The copies build the native program and tests only, not the web build, so
# the tests labelled web fail there for want of it (run_web_test.sh names
# what is missing). EXCLUDE, a CTest label pattern (say 'web'), leaves out
# the tests with a matching label (ctest -LE); a mutant of code the web build
# shares is then tested by the native suite alone.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list=$(realpath "$1")
workers=${2:-2}
jobs=${3:-2}
exclude=(${4:+-LE "$4"})
out=$root/build-mutants
mkdir -p "$out"
results=$out/results.tsv
: >"$results"

worker() {
  local w=$1 tree=$out/w$1/tree
  rm -rf "$tree" && mkdir -p "$tree"
  git -C "$root" archive HEAD | tar -x -C "$tree"
  if ! (cd "$tree" && cmake --preset dev -B "$tree/build" --log-level=WARNING >/dev/null &&
    cmake --build "$tree/build" -j "$jobs" >"$out/w$w.build.log" 2>&1); then
    echo "worker $w: the unchanged tree does not build ($out/w$w.build.log)" >&2
    return 1
  fi
  local id=0 layer file line sub note
  while IFS=$'\t' read -r layer file line sub note; do
    [[ -z "$layer" || "$layer" == \#* ]] && continue
    id=$((id + 1))
    (((id - 1) % workers == w)) || continue
    local f=$tree/$file start outcome first=""
    start=$(date +%s)
    cp "$f" "$f.orig"
    perl -pi -e "if (\$. == $line) { $sub }" "$f"
    if cmp -s "$f" "$f.orig"; then
      outcome=unchanged
    elif ! cmake --build "$tree/build" -j "$jobs" >"$out/w$w.build.log" 2>&1; then
      outcome=build-failed
    elif (cd "$tree/build" && ctest -j "$jobs" "${exclude[@]}" --timeout 60 --stop-on-failure >"$out/m$id.log" 2>&1); then
      outcome=survived
    else
      outcome=killed
      first=$(grep -m1 -E '\*\*\*(Failed|Timeout)|Exception' "$out/m$id.log" |
        sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: //; s/ \.+.*//')
    fi
    mv "$f.orig" "$f"
    touch "$f"
    printf '%s\t%s\t%s:%s\t%s\t%s\t%s\t%ss\n' "$id" "$layer" "$file" "$line" "$note" "$outcome" \
      "$first" "$(($(date +%s) - start))" >>"$results"
  done <"$list"
}

for ((w = 0; w < workers; ++w)); do worker "$w" & done
wait
sort -n "$results" -o "$results"
awk -F'\t' '{ n[$2]++; if ($5 == "killed") k[$2]++ }
  END { for (l in n) printf "%-10s %d killed of %d\n", l, k[l], n[l] }' "$results" | sort
