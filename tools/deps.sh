#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed.
#   tools/deps.sh run       what building and running the program needs: the
#                           build dependencies of debian/control without the
#                           test suite's (the build profile nocheck) and
#                           without the packaging tool
#   tools/deps.sh test      all the build dependencies of debian/control but
#                           the packaging tool, plus what only the developers'
#                           suite needs (tmux, the benchmarks' library,
#                           clang-format, man-db for the home install's test)
#   tools/deps.sh fuzz      that, plus clang and its sanitizer and fuzzing
#                           runtimes (the sanitizer and fuzz builds)
#   tools/deps.sh deb       what `make deb` needs: the build dependencies, the
#                           packaging tool with them, and lintian
#   tools/deps.sh cross     what `make cross-check` needs: the s390x and aarch64
#                           cross compilers and the user-mode emulators
#   tools/deps.sh bench     what tools/bench-startup.sh and
#                           tools/bench-terminal.sh need: hyperfine, valgrind,
#                           GNU time, the static C library, and the terminal
#                           driver's build (Google Benchmark, whose presence
#                           adds bench/ to the build, libvterm, pkg-config)
#   tools/deps.sh web       what `make web` needs: emscripten, and node with
#                           npm when there is no node on PATH
#   tools/deps.sh web-test  what the web tests need: that, the suite's
#                           packages (the web tests run beside the native
#                           program) and the browsers of the browser tests
# The build dependencies are listed once, in debian/control;
# dpkg-checkbuilddeps says which are missing, and apt-get satisfy installs
# exactly those (`apt-get build-dep` would bring the packaging tool and its
# helpers too, which only `make deb` needs). As root the missing packages are
# installed with apt-get (after apt-get update); otherwise the script stops,
# names them and says how to install them as root.
set -euo pipefail
cd "$(dirname "$0")/.."

test_packages=(tmux libbenchmark-dev clang-format man-db)
fuzz_packages=(clang libclang-rt-dev)
deb_packages=(lintian)
cross_packages=(g++-s390x-linux-gnu g++-aarch64-linux-gnu qemu-user python3)
bench_packages=(hyperfine valgrind time libc6-dev python3 libbenchmark-dev libvterm-dev pkg-config)
# A node installed from elsewhere serves as well as Debian's; its npm with it.
web_packages=(cmake make emscripten)
command -v node > /dev/null || web_packages+=(nodejs)
command -v npm > /dev/null || web_packages+=(npm)
browser_packages=(chromium firefox-esr)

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
  web-test) extra=("${test_packages[@]}" "${web_packages[@]}" "${browser_packages[@]}") ;;
  *) echo "usage: $0 run|test|fuzz|deb|cross|bench|web|web-test" >&2; exit 2 ;;
esac
target=${1:-run}

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# The build dependencies not met, as dpkg-checkbuilddeps words them (with
# their versions and alternatives, one after the other), without the
# packaging tool unless the target is deb; it needs dpkg-dev, which reads
# debian/control.
unmet_build_deps() {
  local report unmet
  report=$(dpkg-checkbuilddeps ${profile:+-P "$profile"} 2>&1) && return 0
  case "$report" in
    *"Unmet build dependencies: "*) unmet=${report##*Unmet build dependencies: } ;;
    *) echo "$report" >&2; return 1 ;;
  esac
  # debhelper is the packaging tool: only `make deb` runs it.
  if [ "$target" != deb ]; then
    unmet=$(sed -E 's/(^| )debhelper-compat( \([^)]*\))?//; s/^ +//' <<< "$unmet")
  fi
  echo "$unmet"
}

# The same list as apt-get satisfy takes it: the dependencies separated by
# commas ("a (>= 1) b | c" becomes "a (>= 1), b | c").
as_dependency_list() {
  awk '{
    list = ""; open = 0
    for (i = 1; i <= NF; i++) {
      word = $i
      if (open || word == "|" || prev == "|" || word ~ /^\(/) list = list " " word
      else list = list (list == "" ? "" : ", ") word
      if (word ~ /^\(/) open = 1
      if (word ~ /\)$/) open = 0
      prev = word
    }
    print list
  }' <<< "$1"
}

missing_extra=()
for package in "${extra[@]}"; do
  installed "$package" || missing_extra+=("$package")
done
unmet=
if installed dpkg-dev; then
  unmet=$(unmet_build_deps)
else
  unmet="dpkg-dev (it reads debian/control)"
fi
[ -z "$unmet" ] && [ ${#missing_extra[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  [ -z "$unmet" ] || echo "Missing build dependencies of debian/control: $unmet" >&2
  [ ${#missing_extra[@]} -eq 0 ] || echo "Missing Debian packages: ${missing_extra[*]}" >&2
  # su asks for root's password, sudo for the user's own (where it is set up).
  command=$(printf '%q %q' "$PWD/tools/deps.sh" "$target")
  echo "Install them as root: su -c '$command'" >&2
  echo "  (or, where sudo is set up: sudo $command)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt_get=(apt-get -y -qq --no-install-recommends)
echo "Installing what is missing: ${unmet:+$unmet }${missing_extra[*]}" >&2
apt-get update -qq < /dev/null
if [ -n "$unmet" ]; then
  if ! installed dpkg-dev; then
    "${apt_get[@]}" install dpkg-dev < /dev/null
    unmet=$(unmet_build_deps)
  fi
  [ -z "$unmet" ] || "${apt_get[@]}" satisfy "$(as_dependency_list "$unmet")" < /dev/null
fi
[ ${#missing_extra[@]} -eq 0 ] || "${apt_get[@]}" install "${missing_extra[@]}" < /dev/null
