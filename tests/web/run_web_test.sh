#!/usr/bin/env bash
# Runs one of the web build's tests under CTest, or says why it cannot.
#   run_web_test.sh node|browser COMMAND...
# Without emscripten there is no web build: the test is skipped (status 77,
# which CTest takes as skipped), and the reason is printed. With emscripten,
# what the Makefile builds for the web tests (make test, make web-test) must
# be there: every file the test's environment names (KORVALE_WASM, the
# probes, the replay, the native program, KORVALE_WEB) and the page's node
# modules; a missing one fails the test, naming it. A browser test (kind
# browser) is skipped too when its driver, puppeteer-core in
# tests/web/node_modules, or its browser is missing: chromium, and firefox
# when the test's file names it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kind=$1
shift

skip() {
  echo "skipped: $*"
  exit 77
}

on_path() {
  local name
  for name in "$@"; do
    command -v "$name" > /dev/null && return 0
  done
  return 1
}

on_path emcc || skip "emscripten is not installed, so there is no web build (tools/deps.sh web installs it)"
missing=()
for name in KORVALE_WASM KORVALE_NATIVE KORVALE_REPLAY KORVALE_NATIVE_PROBE KORVALE_WASM_PROBE \
  KORVALE_WEB; do
  [ -z "${!name:-}" ] || [ -e "${!name}" ] || missing+=("$name=${!name}")
done
[ -f "$here/../../web/node_modules/@xterm/headless/package.json" ] ||
  missing+=("the page's node modules with the tests' (web/node_modules/@xterm/headless)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: the web tests' build is not there: ${missing[*]}" >&2
  echo "  make test (with emscripten installed) or make web-test builds it" >&2
  exit 1
fi
if [ "$kind" = browser ]; then
  file=${*: -1}
  [ -f "$here/node_modules/puppeteer-core/package.json" ] ||
    skip "puppeteer-core is not installed in tests/web/node_modules (make web-test runs npm ci there)"
  [ -n "${KORVALE_CHROMIUM:-}" ] || on_path chromium chromium-browser ||
    skip "no chromium on PATH (tools/deps.sh web-test installs it, or set KORVALE_CHROMIUM)"
  # The test's file and the modules of this folder it imports.
  sources=("$file")
  while read -r module; do
    sources+=("$here/$module")
  done < <(sed -n "s/.* from '\.\/\([^']*\)'.*/\1/p" "$file")
  if grep -qi firefox "${sources[@]}"; then
    [ -n "${KORVALE_FIREFOX:-}" ] || on_path firefox-esr firefox ||
      skip "no firefox-esr on PATH (tools/deps.sh web-test installs it, or set KORVALE_FIREFOX)"
  fi
fi
exec "$@"
