#!/usr/bin/env bash
# Builds the Debian package twice from two clones of the current commit at
# different paths, the second with another time zone, locale and umask, and
# requires byte-identical .deb files. What is not committed is not built. In
# a source tree without .git (a release tarball) the two copies are of the
# tree as it is, without its build folders.
# With diffoscope installed, a difference is shown in detail.
#   tools/deb-reproducible.sh
# Both builds skip the package's tests (DEB_BUILD_OPTIONS=nocheck), which do
# not change what goes into the package.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
first=$scratch/a/korvale
second=$scratch/bb/other/path/korvale
mkdir -p "$(dirname "$first")" "$(dirname "$second")"
copy_source() {
  if [ "$(git rev-parse --show-toplevel 2> /dev/null)" = "$PWD" ]; then
    git clone -q . "$1"
  else
    mkdir -p "$1"
    tar -c --exclude=./build --exclude='./build-*' --exclude='./obj-*' --exclude=node_modules \
      --exclude=./install_manifest.txt . | tar -x -C "$1"
  fi
}
copy_source "$first"
copy_source "$second"

(cd "$first" && DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -b > ../build.log 2>&1) ||
  { tail -40 "$scratch/a/build.log" >&2; echo "deb-reproducible: the first build failed" >&2; exit 1; }
(cd "$second" && umask 0002 && TZ=Etc/GMT-14 LC_ALL=C.UTF-8 DEB_BUILD_OPTIONS=nocheck \
  dpkg-buildpackage -us -uc -b > ../build.log 2>&1) ||
  { tail -40 "$scratch/bb/other/path/build.log" >&2; echo "deb-reproducible: the second build failed" >&2; exit 1; }

count=0
differ=0
for deb in "$scratch"/a/*.deb; do
  name=$(basename "$deb")
  other=$scratch/bb/other/path/$name
  count=$((count + 1))
  if [ ! -f "$other" ]; then
    echo "deb-reproducible: $name was built only once" >&2
    differ=1
  elif cmp -s "$deb" "$other"; then
    echo "$name: identical, sha256 $(sha256sum < "$deb" | cut -d' ' -f1)"
  else
    echo "deb-reproducible: $name differs between the two builds" >&2
    if command -v diffoscope > /dev/null; then diffoscope "$deb" "$other" >&2 || true; fi
    differ=1
  fi
done
[ "$count" -gt 0 ] || { echo "deb-reproducible: no .deb was built" >&2; exit 1; }
exit "$differ"
