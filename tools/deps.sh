#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed.
#   tools/deps.sh run    what building and running the program needs
#   tools/deps.sh test   that, plus what the test suite needs
#   tools/deps.sh fuzz   that, plus clang and its sanitizer and fuzzing runtimes
#                        (the sanitizer and fuzz builds)
#   tools/deps.sh deb    what `make deb` needs: the Debian packaging tools, lintian
#                        and the build dependencies of debian/control
#   tools/deps.sh cross  what `make cross-check` needs: the s390x and aarch64
#                        cross compilers and the user-mode emulators
#   tools/deps.sh web    what `make web` and its tests need: emscripten, the
#                        browser of the browser test, and node with npm when
#                        there is no node on PATH
# As root the missing ones are installed with apt-get; otherwise the script
# stops and names them.
set -euo pipefail

run_packages=(g++ cmake make)
test_packages=(libgtest-dev libmpfr-dev libvterm-dev libbenchmark-dev pkg-config tmux mandoc clang-format
  python3)
fuzz_packages=(clang libclang-rt-dev)
# Keep in step with Build-Depends in debian/control.
deb_packages=(build-essential dpkg-dev debhelper lintian cmake pkg-config python3 mandoc
              libgtest-dev libmpfr-dev libvterm-dev)
cross_packages=(g++-s390x-linux-gnu g++-aarch64-linux-gnu qemu-user python3)
# A node installed from elsewhere serves as well as Debian's; its npm with it.
web_packages=(cmake make emscripten chromium)
command -v node > /dev/null || web_packages+=(nodejs)
command -v npm > /dev/null || web_packages+=(npm)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}") ;;
  fuzz) wanted=("${run_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}") ;;
  deb) wanted=("${deb_packages[@]}") ;;
  cross) wanted=("${run_packages[@]}" "${cross_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  *) echo "usage: $0 run|test|fuzz|deb|cross|web" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq < /dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null
