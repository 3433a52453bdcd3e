#!/usr/bin/env bash
# Installs what `make` built, and takes an installation away again.
#   tools/install.sh install BUILD PREFIX DESTDIR MANIFEST
#   tools/install.sh uninstall MANIFEST DESTDIR
#
# install puts the program and its manual page from the build folder BUILD
# under DESTDIR/PREFIX with `cmake --install`. Nothing is configured or built
# here: without a built program it says to run `make` first. It first
# installs into a scratch folder to learn the files and folders the install
# rules make; when a folder they go into cannot be written, it stops before
# installing anything and says who may install there. MANIFEST then records
# the DESTDIR, the files installed and the folders the install created, each
# path without DESTDIR; it lies outside BUILD, so `make clean` keeps it.
#
# uninstall removes the files MANIFEST lists from under DESTDIR, which must
# be the install's, naming each (a file no longer there is named as such),
# then the folders the install created once they are empty (a folder that
# already was there, or that holds anything else, stays). A file that cannot
# be removed makes it fail, with a message, and MANIFEST stays for another
# try; otherwise MANIFEST goes too.
set -euo pipefail

fail() {
  echo "make $verb: $*" >&2
  exit 1
}

# The manifest's lines are "destdir PATH", "file PATH" and "folder PATH",
# the folders deepest first.
install_build() {
  local build=$1 prefix=$2 destdir=$3 manifest=$4
  [ -f "$build/cmake_install.cmake" ] && [ -x "$build/korvale" ] ||
    fail "nothing is built in $build: run make first (as yourself, not as root)"
  case "$prefix" in
    /*) ;;
    *) fail "PREFIX must be an absolute path, not $prefix" ;;
  esac
  # `cmake --install` writes its own list into the build folder; the list
  # kept is MANIFEST, so that one goes (it would belong to root after an
  # install as root).
  local trial
  trial=$(mktemp -d)
  # shellcheck disable=SC2064  # the paths are fixed now
  trap "rm -rf $(printf %q "$trial"); rm -f $(printf %q "$build/install_manifest.txt")" EXIT
  DESTDIR="$trial/root" "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" > "$trial/log" 2>&1 ||
    fail "the install rules of $build failed: $(cat "$trial/log")"
  local files=() folders=() created=() path at
  mapfile -t files < <(cd "$trial/root" && find . ! -type d | sed 's/^\.//' | LC_ALL=C sort)
  mapfile -t folders < <(cd "$trial/root" && find . -mindepth 1 -type d | sed 's/^\.//' |
    LC_ALL=C sort -r)
  [ ${#files[@]} -gt 0 ] || fail "the install rules of $build install nothing"

  # Every file goes into a folder that is there and writable, or that can be
  # made in the nearest folder that is.
  for path in "${files[@]}"; do
    at=$destdir$(dirname "$path")
    while [ ! -e "$at" ]; do at=$(dirname "$at"); done
    if [ ! -w "$at" ] || { [ -e "$destdir$path" ] && [ ! -w "$destdir$path" ]; }; then
      if [ -n "$destdir" ]; then
        fail "cannot write in $at: choose a DESTDIR you may write in"
      fi
      fail "cannot write in $at: installing under $prefix needs root" \
        "(su -c 'make install', or sudo make install where sudo is set up)," \
        "or a PREFIX of your own (make install PREFIX=\$HOME/.local)"
    fi
  done
  for path in "${folders[@]}"; do
    [ -d "$destdir$path" ] || created+=("$path")
  done
  # A folder an earlier install into the same place created stays on the
  # list, so that installing twice still lets uninstall take it away.
  if [ -f "$manifest" ] && [ "$(sed -n 's/^destdir //p' "$manifest")" = "$destdir" ]; then
    while read -r kind path; do
      if [ "$kind" = folder ] && printf '%s\n' "${folders[@]}" | grep -qxF -- "$path" &&
        ! printf '%s\n' "${created[@]}" | grep -qxF -- "$path"; then
        created+=("$path")
      fi
    done < "$manifest"
  fi

  DESTDIR="$destdir" "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" > "$trial/log" 2>&1 ||
    fail "cmake --install failed: $(cat "$trial/log")"
  {
    echo "destdir $destdir"
    for path in "${files[@]}"; do echo "file $path"; done
    for path in "${created[@]}"; do echo "folder $path"; done | LC_ALL=C sort -r -k2
  } > "$manifest"
  # Installed as root, the manifest belongs to whoever owns the folder it is
  # in.
  if [ "$(id -u)" -eq 0 ]; then chown --reference="$(dirname "$manifest")" "$manifest"; fi
  for path in "${files[@]}"; do echo "Installed $destdir$path"; done
}

uninstall_build() {
  local manifest=$1 destdir=$2
  [ -f "$manifest" ] ||
    fail "$manifest not found: nothing was installed with make install from here"
  local kind path target error installed_at failed=0
  # Only where the install went are its files and folders known: under
  # another DESTDIR a file of the same name, or an empty folder, is someone
  # else's.
  installed_at=$(sed -n 's/^destdir //p' "$manifest")
  if [ "$installed_at" != "$destdir" ]; then
    if [ -n "$installed_at" ]; then
      fail "the install was staged with DESTDIR=$installed_at: give the same DESTDIR"
    fi
    fail "the install was not staged: run make uninstall without DESTDIR"
  fi
  while read -r kind path; do
    [ "$kind" = file ] || continue
    target=$destdir$path
    if [ ! -e "$target" ] && [ ! -L "$target" ]; then
      echo "No longer there: $target"
    elif error=$(rm -f -- "$target" 2>&1); then
      echo "Removed $target"
    else
      echo "make uninstall: cannot remove $target: ${error##*: }" >&2
      failed=1
    fi
  done < "$manifest"
  while read -r kind path; do
    [ "$kind" = folder ] || continue
    target=$destdir$path
    [ -d "$target" ] || continue
    if [ -n "$(ls -A -- "$target" 2>/dev/null)" ]; then
      echo "Left $target: it holds other files"
    elif error=$(rmdir -- "$target" 2>&1); then
      echo "Removed the empty folder $target"
    else
      echo "make uninstall: cannot remove the empty folder $target: ${error##*: }" >&2
      failed=1
    fi
  done < "$manifest"
  if [ "$failed" = 1 ]; then
    fail "not everything could be removed; an install made as root is removed as root" \
      "(su -c 'make uninstall', or sudo make uninstall)"
  fi
  rm -f -- "$manifest"
}

verb=${1:-}
case "$verb" in
  install)
    [ $# -eq 5 ] || fail "usage: $0 install BUILD PREFIX DESTDIR MANIFEST"
    install_build "$2" "$3" "$4" "$5"
    ;;
  uninstall)
    [ $# -eq 3 ] || fail "usage: $0 uninstall MANIFEST DESTDIR"
    uninstall_build "$2" "$3"
    ;;
  *)
    verb=install
    fail "usage: $0 install|uninstall ..."
    ;;
esac
