#!/usr/bin/env bash
# make install and make uninstall into a DESTDIR, from the tree the tests were built in: with the
# default prefix and with PREFIX set, exactly the program and its manual page are installed, with
# their modes; the installed program tells its version; the installed manual page reads without
# a warning; uninstall removes both.
set -euo pipefail

prog=$(realpath "$1")
build=$(dirname "$prog")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
dest=$(mktemp -d)
trap 'rm -rf "$dest" "$dest.log" "$dest.cache"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

check_install() {  # PREFIX (as installed under $dest), then make's own arguments
  local prefix=$1
  shift
  make --no-print-directory -C "$source_dir" install RELEASE="$build" DESTDIR="$dest" "$@" \
    >"$dest.log" 2>&1 || fail "make install $*: $(cat "$dest.log")"
  local bin=$dest$prefix/bin/quindle-apply man=$dest$prefix/share/man/man1/quindle-apply.1
  [ "$(cd "$dest" && find . -type f | sort)" = "$(printf '.%s\n' "$prefix/bin/quindle-apply" \
    "$prefix/share/man/man1/quindle-apply.1")" ] ||
    fail "make install $* installed: $(cd "$dest" && find . -type f)"
  [ "$(stat -c %a "$bin")" = 755 ] || fail "$bin has mode $(stat -c %a "$bin")"
  [ "$(stat -c %a "$man")" = 644 ] || fail "$man has mode $(stat -c %a "$man")"
  cmp -s "$man" "$source_dir/docs/quindle-apply.1" || fail "$man is not docs/quindle-apply.1"

  local out
  out=$("$bin" --version) || fail "installed --version ended with status $?"
  [ "$out" = "quindle-apply $version" ] || fail "installed --version printed '$out'"

  if command -v man >/dev/null; then
    out=$(MANWIDTH=80 man -l "$man" 2>&1 >/dev/null) || fail "man -l $man failed: $out"
    [ -z "$out" ] || fail "man -l $man warned: $out"
  fi

  make --no-print-directory -C "$source_dir" uninstall DESTDIR="$dest" "$@" >"$dest.log" 2>&1 ||
    fail "make uninstall $*: $(cat "$dest.log")"
  [ -z "$(cd "$dest" && find . -type f)" ] ||
    fail "make uninstall $* left: $(cd "$dest" && find . -type f)"
  rm -rf "${dest:?}"/* "$dest.log"
}

cp "$build/CMakeCache.txt" "$dest.cache"
check_install /usr/local
check_install /opt/quindle PREFIX=/opt/quindle
# The tests' tree keeps its own settings: make install builds in it as it is.
cmp -s "$build/CMakeCache.txt" "$dest.cache" || fail "make install changed $build/CMakeCache.txt"
rm -f "$dest.cache"

echo "PASS"
