#!/usr/bin/env bash
# What tools/install-deps.sh prints for a user who is not root is the whole recipe root would run:
# with openssh-server among the missing packages, the marker that keeps the system's SSH service
# off comes first, before the package's installation; with nginx, Caddy and telnetd, their
# services are disabled after it. Root only (skipped otherwise): the test hides /usr/sbin and the tools in a
# mount namespace of its own, so that everything looks missing, and runs the script as nobody.
#
#   install_deps_recipe_test.sh PROGRAM    (not used)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] && command -v unshare setpriv >/dev/null && unshare -m true 2>/dev/null ||
  { echo "SKIP: not root, or no mount namespace to be had"; exit 77; }
# nobody runs a copy of the script, in a directory under /tmp that it reaches wherever the
# checkout is (one under a private directory, as CI may clone it): nothing above is opened for
# it, since a mode changed there would outlast the test.
work=$(mktemp -d /tmp/quindle-recipe.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
mkdir "$work/empty" "$work/bin"
ln -s "$(command -v id)" "$work/bin/id"
install -m 644 "$source_dir/tools/install-deps.sh" "$work/install-deps.sh"
chmod 755 "$work" "$work/bin"
status=0
# The empty /usr/sbin in a namespace whose mounts stay private, whatever unshare's default: the
# host's /usr/sbin is where the SSH and telnet tests running beside this one find their servers.
unshare --mount --propagation private bash -c 'mount --bind "$1" /usr/sbin &&
  setpriv --reuid=nobody --regid=nogroup --clear-groups env PATH="$2" /bin/bash "$3" load' _ \
  "$work/empty" "$work/bin" "$work/install-deps.sh" >"$work/out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "install-deps.sh ended with $status: $(cat "$work/out")"
recipe=$(sed -n 's/^  //p' "$work/out")
expected="mkdir -p /etc/ssh && touch /etc/ssh/sshd_not_to_be_run
apt-get update"
[ "$(head -2 <<<"$recipe")" = "$expected" ] || fail "the recipe does not begin with the marker: $recipe"
grep -qE '^apt-get install -y --no-install-recommends .* openssh-server( |$)' <<<"$recipe" ||
  fail "the recipe does not install openssh-server: $recipe"
# (telnetd's package, hidden in /usr/sbin too, brings inetutils-inetd's service.)
[ "$(tail -1 <<<"$recipe")" = \
  "if [ -d /run/systemd/system ]; then systemctl disable --now nginx caddy inetutils-inetd || true; fi" ] ||
  fail "the recipe does not end by disabling nginx, caddy and inetd: $recipe"
[ "$(wc -l <<<"$recipe")" = 4 ] || fail "the recipe is not four lines: $recipe"
echo "PASS"
