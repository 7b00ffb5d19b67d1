#!/usr/bin/env bash
# The web server's half of `make install` and `make uninstall`: the server, its page and the npm
# packages it runs with (not the tests' own) in PREFIX/lib/quindle-apply-web, and
# PREFIX/bin/quindle-apply-web beside the program, which it then runs by default.
#
#   install-web.sh install|uninstall PREFIX [DESTDIR]
set -euo pipefail

action=$1
prefix=$2
destdir=${3:-}
web=$(cd "$(dirname "$0")/../web" && pwd)
lib=$destdir$prefix/lib/quindle-apply-web
bin=$destdir$prefix/bin/quindle-apply-web

case $action in
  install)
    [ -f "$web/node_modules/node-pty/build/Release/pty.node" ] ||
      { echo "install-web.sh: no web/node_modules; tools/install-deps.sh web installs them" >&2 && exit 1; }
    echo "-- Installing: $lib"
    rm -rf "$lib"
    mkdir -p "$lib/server" "$lib/page" "$(dirname "$bin")"
    cp "$web/quindle-apply-web" "$web/package.json" "$web/package-lock.json" "$lib/"
    cp "$web"/server/*.js "$lib/server/"
    cp "$web"/page/* "$lib/page/"
    # The packages the server runs with, as npm resolved them; of node-pty only what runs here
    # (its built module, not its sources nor the other systems' builds).
    while read -r package; do
      [ "$package" != "$web" ] || continue
      mkdir -p "$lib/$(dirname "${package#"$web"/}")"
      cp -R "$package" "$lib/${package#"$web"/}"
    done < <(cd "$web" && npm ls --omit=dev --all --parseable)
    (cd "$lib/node_modules/node-pty" && rm -rf prebuilds deps third_party src scripts node-addon-api &&
      find build -mindepth 1 ! -path build/Release ! -path build/Release/pty.node -prune -exec rm -rf {} +)
    find "$lib" -name '*.map' -delete
    chmod -R u=rwX,go=rX "$lib"
    chmod 0755 "$lib/quindle-apply-web" "$lib/node_modules/node-pty/build/Release/pty.node"
    echo "-- Installing: $bin"
    ln -sfn ../lib/quindle-apply-web/quindle-apply-web "$bin"
    ;;
  uninstall)
    for path in "$bin" "$lib"; do
      [ ! -e "$path" ] && [ ! -L "$path" ] || { echo "-- Removing: $path" && rm -rf "$path"; }
    done
    ;;
  *) echo "usage: install-web.sh install|uninstall PREFIX [DESTDIR]" >&2 && exit 2 ;;
esac
