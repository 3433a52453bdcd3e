#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed.
#   tools/deps.sh run    what building and running the program needs: the
#                        build dependencies of debian/control without the
#                        test suite's (the build profile nocheck)
#   tools/deps.sh test   all the build dependencies of debian/control, plus
#                        what only the developers' suite needs (tmux, the
#                        benchmarks' library, clang-format)
#   tools/deps.sh fuzz   that, plus clang and its sanitizer and fuzzing runtimes
#                        (the sanitizer and fuzz builds)
#   tools/deps.sh deb    what `make deb` needs: the build dependencies and lintian
#   tools/deps.sh cross  what `make cross-check` needs: the s390x and aarch64
#                        cross compilers and the user-mode emulators
#   tools/deps.sh bench  what tools/bench-startup.sh needs: hyperfine, valgrind,
#                        GNU time and the static C library
#   tools/deps.sh web    what `make web` and its tests need: emscripten, the
#                        browsers of the browser tests, and node with npm when
#                        there is no node on PATH
# The build dependencies are listed once, in debian/control; dpkg-checkbuilddeps
# says which are missing (all but debhelper, the packaging tool, which only
# `make deb` needs) and `apt-get build-dep` installs them (debhelper with
# them). As root the missing packages are installed with apt-get (after
# apt-get update); otherwise the script stops and names them.
set -euo pipefail
cd "$(dirname "$0")/.."

test_packages=(tmux libbenchmark-dev clang-format)
fuzz_packages=(clang libclang-rt-dev)
deb_packages=(lintian)
cross_packages=(g++-s390x-linux-gnu g++-aarch64-linux-gnu qemu-user python3)
bench_packages=(hyperfine valgrind time libc6-dev python3)
# A node installed from elsewhere serves as well as Debian's; its npm with it.
web_packages=(cmake make emscripten chromium firefox-esr)
command -v node > /dev/null || web_packages+=(nodejs)
command -v npm > /dev/null || web_packages+=(npm)

# profile: the build profile for debian/control's list (nocheck leaves out the
# test suite's packages); extra: the packages beyond that list.
profile=
case "${1:-run}" in
  run) profile=nocheck; extra=() ;;
  test) extra=("${test_packages[@]}") ;;
  fuzz) extra=("${test_packages[@]}" "${fuzz_packages[@]}") ;;
  deb) extra=("${deb_packages[@]}") ;;
  cross) profile=nocheck; extra=("${cross_packages[@]}") ;;
  bench) profile=nocheck; extra=("${bench_packages[@]}") ;;
  web) profile=nocheck; extra=("${web_packages[@]}") ;;
  *) echo "usage: $0 run|test|fuzz|deb|cross|bench|web" >&2; exit 2 ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The build dependencies not met, as dpkg-checkbuilddeps words them (with
# their versions and alternatives); it needs dpkg-dev, which reads
# debian/control.
unmet_build_deps() {
  local report
  report=$(dpkg-checkbuilddeps ${profile:+-P "$profile"} 2>&1) && return 0
  case "$report" in
    *"Unmet build dependencies: "*) echo "${report##*Unmet build dependencies: }" ;;
    *) echo "$report" >&2; return 1 ;;
  esac
}

missing_extra=()
for package in "${extra[@]}"; do
  installed "$package" || missing_extra+=("$package")
done
unmet=
if installed dpkg-dev; then
  unmet=$(unmet_build_deps)
  # debhelper is the packaging tool: only `make deb` runs it.
  if [ "${1:-run}" != deb ]; then
    unmet=$(sed -E 's/(^| )debhelper-compat( \([^)]*\))?//; s/^ +//' <<< "$unmet")
  fi
else
  unmet="dpkg-dev (it reads debian/control)"
fi
[ -z "$unmet" ] && [ ${#missing_extra[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  [ -z "$unmet" ] || echo "Missing build dependencies of debian/control: $unmet" >&2
  [ ${#missing_extra[@]} -eq 0 ] || echo "Missing Debian packages: ${missing_extra[*]}" >&2
  echo "Install them with: sudo $0 ${1:-run}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt_get=(apt-get -y -qq --no-install-recommends)
echo "Installing what is missing: ${unmet:+$unmet }${missing_extra[*]}" >&2
apt-get update -qq < /dev/null
if [ -n "$unmet" ]; then
  installed dpkg-dev || "${apt_get[@]}" install dpkg-dev < /dev/null
  "${apt_get[@]}" ${profile:+-P "$profile"} build-dep ./ < /dev/null
fi
[ ${#missing_extra[@]} -eq 0 ] || "${apt_get[@]}" install "${missing_extra[@]}" < /dev/null
