#!/usr/bin/env bash
# make install and make uninstall into a DESTDIR, from the tree the tests were built in: with the
# default prefix and with PREFIX set, exactly the program and its manual page are installed, with
# their modes, quindle-inbox with its manual page and systemd unit (whose ExecStart names the
# installed quindle-inbox), and the web server beside them (bin/quindle-apply-web, lib/quindle-apply-web/ with
# only the npm packages it runs with); the installed program and server tell their versions, the
# server runs the program beside it; the installed manual page reads without a warning;
# uninstall removes all of it.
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
  local unit=$dest$prefix/lib/systemd/system/quindle-inbox-watch@.service
  [ "$(cd "$dest" && find . -type f ! -path ".$prefix/lib/quindle-apply-web/*" | sort)" = \
    "$(printf '.%s\n' "$prefix/bin/quindle-apply" "$prefix/bin/quindle-inbox" \
    "$prefix/lib/systemd/system/quindle-inbox-watch@.service" \
    "$prefix/share/man/man1/quindle-apply.1" "$prefix/share/man/man1/quindle-inbox.1" | sort)" ] ||
    fail "make install $* installed: $(cd "$dest" && find . -type f)"
  [ "$(stat -c %a "$bin")" = 755 ] || fail "$bin has mode $(stat -c %a "$bin")"
  [ "$(stat -c %a "$man")" = 644 ] || fail "$man has mode $(stat -c %a "$man")"
  cmp -s "$man" "$source_dir/docs/quindle-apply.1" || fail "$man is not docs/quindle-apply.1"
  cmp -s "$dest$prefix/share/man/man1/quindle-inbox.1" "$source_dir/docs/quindle-inbox.1" ||
    fail "the installed quindle-inbox.1 is not docs/quindle-inbox.1"
  [ "$(stat -c %a "$dest$prefix/bin/quindle-inbox") $(stat -c %a "$unit")" = "755 644" ] ||
    fail "quindle-inbox and its unit have modes $(stat -c %a "$dest$prefix/bin/quindle-inbox" "$unit")"
  [ "$(grep -c "$prefix/bin/quindle-inbox" "$unit")" = 2 ] && ! grep -q /usr/bin/quindle-inbox "$unit" ||
    fail "the installed unit does not run $prefix/bin/quindle-inbox: $(grep -A1 ExecStart "$unit")"
  out=$("$dest$prefix/bin/quindle-inbox" --version) || fail "installed quindle-inbox --version failed"
  [ "$out" = "quindle-inbox $version" ] || fail "installed quindle-inbox --version printed '$out'"

  local out
  out=$("$bin" --version) || fail "installed --version ended with status $?"
  [ "$out" = "quindle-apply $version" ] || fail "installed --version printed '$out'"

  local web=$dest$prefix/bin/quindle-apply-web lib=$dest$prefix/lib/quindle-apply-web
  [ "$(readlink "$web")" = ../lib/quindle-apply-web/quindle-apply-web ] || fail "$web: $(ls -l "$web")"
  [ "$(ls "$lib/node_modules" | tr '\n' ' ')" = "@xterm node-addon-api node-pty ws " ] ||
    fail "$lib/node_modules holds: $(ls "$lib/node_modules")"
  [ -z "$(find "$lib" ! -perm -u=r -o -perm /go=w)" ] || fail "$lib: files of the wrong modes"
  out=$("$web" --version) || fail "installed quindle-apply-web --version ended with status $?"
  [ "$out" = "quindle-apply-web $version" ] || fail "installed quindle-apply-web --version printed '$out'"
  mkdir "$dest/inbox"
  "$web" --listen 127.0.0.1:0 --inbox "$dest/inbox" 2>"$dest/web.log" &
  local server=$!
  for _ in $(seq 100); do
    grep -q "listening on" "$dest/web.log" && break
    sleep 0.1
  done
  kill "$server" && wait "$server" || fail "the installed server did not stop with status 0"
  grep -q "running $bin\$" "$dest/web.log" || fail "the installed server: $(cat "$dest/web.log")"
  rm -rf "$dest/inbox" "$dest/web.log"

  if command -v man >/dev/null; then
    out=$(MANWIDTH=80 man -l "$man" 2>&1 >/dev/null) || fail "man -l $man failed: $out"
    [ -z "$out" ] || fail "man -l $man warned: $out"
  fi

  make --no-print-directory -C "$source_dir" uninstall DESTDIR="$dest" "$@" >"$dest.log" 2>&1 ||
    fail "make uninstall $*: $(cat "$dest.log")"
  [ -z "$(cd "$dest" && find . -type f -o -type l)" ] ||
    fail "make uninstall $* left: $(cd "$dest" && find . -type f -o -type l)"
  rm -rf "${dest:?}"/* "$dest.log"
}

cp "$build/CMakeCache.txt" "$dest.cache"
check_install /usr/local
check_install /opt/quindle PREFIX=/opt/quindle
# The tests' tree keeps its own settings: make install builds in it as it is.
cmp -s "$build/CMakeCache.txt" "$dest.cache" || fail "make install changed $build/CMakeCache.txt"
rm -f "$dest.cache"

echo "PASS"
