#!/usr/bin/env bash
# What tools/deps.sh asks for on a machine where nothing is installed (an
# empty dpkg database), target by target: `run` only what building the
# program needs (no packaging tool, nothing of the test suite), `web` no
# browser, `web-test` the browsers and the suite's packages, `deb` the
# packaging tool; a user who is not root is told how to install them as
# root with or without sudo; root gets them from `apt-get satisfy` with
# exactly the unmet dependencies (never `apt-get build-dep`, which brings
# the packaging tool along). The dpkg, apt-get and id it runs are stand-ins
# on PATH; nothing is installed.
#   tests/tools/deps_test.sh SOURCE_DIR
set -euo pipefail

source=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir "$scratch/admin" "$scratch/bin"
: > "$scratch/admin/status"
# dpkg-dev alone counts as installed, so that debian/control can be read.
cat > "$scratch/bin/dpkg-query" << EOF2
#!/bin/sh
case "\$*" in
  *" dpkg-dev") printf 'install ok installed'; exit 0 ;;
esac
exec /usr/bin/dpkg-query --admindir='$scratch/admin' "\$@"
EOF2
cat > "$scratch/bin/dpkg-checkbuilddeps" << EOF2
#!/bin/sh
exec /usr/bin/dpkg-checkbuilddeps --admindir='$scratch/admin' "\$@"
EOF2
cat > "$scratch/bin/apt-get" << EOF2
#!/bin/sh
for word in "\$@"; do printf '[%s]' "\$word"; done >> '$scratch/apt-get.log'
echo >> '$scratch/apt-get.log'
EOF2
cat > "$scratch/bin/id" << EOF2
#!/bin/sh
[ "\$1" = -u ] && { echo "\$KORVALE_TEST_UID"; exit 0; }
exec /usr/bin/id "\$@"
EOF2
chmod +x "$scratch"/bin/*

# Runs the target as a user (uid 1000) and as root; the user's report is
# left in $scratch/user.log, root's apt-get calls in $scratch/apt-get.log.
ask() {
  local target=$1 status=0
  PATH=$scratch/bin:$PATH KORVALE_TEST_UID=1000 "$source/tools/deps.sh" "$target" \
    > "$scratch/user.log" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "deps.sh $target as a user: status $status: $(cat "$scratch/user.log")"
  : > "$scratch/apt-get.log"
  PATH=$scratch/bin:$PATH KORVALE_TEST_UID=0 "$source/tools/deps.sh" "$target" \
    > "$scratch/root.log" 2>&1 || fail "deps.sh $target as root: $(cat "$scratch/root.log")"
}
# Fails unless the user's report names each of the words given with +, and
# none given with -.
names() {
  local target=$1 word
  shift
  for word in "$@"; do
    case "$word" in
      +*) grep -qw -- "${word#+}" "$scratch/user.log" ||
        fail "deps.sh $target does not ask for ${word#+}: $(cat "$scratch/user.log")" ;;
      -*) ! grep -qw -- "${word#-}" "$scratch/user.log" ||
        fail "deps.sh $target asks for ${word#-}: $(cat "$scratch/user.log")" ;;
    esac
  done
}

ask run
names run +build-essential:native +cmake -debhelper-compat -libgtest-dev -mandoc -tmux -emscripten
grep -qxF "[-y][-qq][--no-install-recommends][satisfy][build-essential:native, cmake]" \
  "$scratch/apt-get.log" || fail "deps.sh run as root: apt-get was called as: $(cat "$scratch/apt-get.log")"
! grep -q 'build-dep' "$scratch/apt-get.log" ||
  fail "deps.sh run as root calls apt-get build-dep: $(cat "$scratch/apt-get.log")"
grep -qF "Install them as root: su -c '$source/tools/deps.sh run'" "$scratch/user.log" &&
  grep -qF "sudo $source/tools/deps.sh run" "$scratch/user.log" ||
  fail "deps.sh run as a user does not say how to install as root: $(cat "$scratch/user.log")"

ask test
names test +cmake +libgtest-dev +libvterm-dev +mandoc +tmux +clang-format +man-db -debhelper-compat \
  -chromium -emscripten
grep '\[satisfy\]' "$scratch/apt-get.log" | grep -F 'libgtest-dev, libmpfr-dev, libvterm-dev' |
  grep -qv debhelper || fail "deps.sh test as root: apt-get was called as: $(cat "$scratch/apt-get.log")"
ask web
names web +cmake +emscripten -chromium -firefox-esr -libgtest-dev -debhelper-compat
ask web-test
names web-test +emscripten +chromium +firefox-esr +libvterm-dev +tmux -debhelper-compat
ask deb
names deb +debhelper-compat +lintian -tmux
grep -qF "[satisfy][build-essential:native, debhelper-compat (= 13), cmake," "$scratch/apt-get.log" ||
  fail "deps.sh deb as root: apt-get was called as: $(cat "$scratch/apt-get.log")"
echo "deps.sh asks for what each target needs, and installs it with apt-get satisfy"
