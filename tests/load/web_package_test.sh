#!/usr/bin/env bash
# The web server's Debian package, quindle-apply-web: two release trees at different paths, packed
# a while apart with different umasks, time zones and locales, give the same bytes, every time
# stamp that of the last commit; lintian finds nothing at any level, pedantic included (each
# override carries its reason); it depends on the program's package of its version and on nodejs
# 18 or later, and apt takes the two together; it holds the server, its page, the npm packages it
# runs with (node-pty's module built for this system, and nothing of a build or a read-me), the
# unit of docs/web-deployment.md with the packaged command, the manual page and the guides; and
# the server unpacked from it, run by the unit's command line, serves the page and a session of
# the real program.
#
#   web_package_test.sh PROGRAM
set -euo pipefail

program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(quindle-apply VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
deb=quindle-apply-web_${version}_amd64.deb
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

command -v lintian >/dev/null || fail "no lintian: make load-test installs it"
[ -f "$source_dir/web/node_modules/node-pty/build/Release/pty.node" ] || {
  echo "SKIP: no web/node_modules (tools/install-deps.sh load installs them)"
  exit 77
}

build() {  # TREE UMASK TZ LC_ALL
  (umask "$2" && cd "$source_dir" && TZ=$3 LC_ALL=$4 make --no-print-directory deb deb-web \
    RELEASE="$1" DIST="$1/dist") >"$1.log" 2>&1 || fail "make deb deb-web in $1: $(cat "$1.log")"
}
build "$work/first" 022 UTC C
mkdir "$work/second"
build "$work/second/tree" 002 Pacific/Auckland C.UTF-8
cmp "$work/first/dist/$deb" "$work/second/tree/dist/$deb" || fail "two builds of $deb differ"
one=$work/first/dist

stamps=$(dpkg-deb --fsys-tarfile "$one/$deb" | tar -tv --full-time --utc | awk '{ print $4 " " $5 }' | sort -u)
[ "$stamps" = "$(date -u -d "@$epoch" '+%F %T')" ] ||
  fail "the time stamps are $stamps, not the last commit's $(date -u -d "@$epoch" '+%F %T')"

mkdir "$work/lintian-tmp"
out=$(TMPDIR=$work/lintian-tmp lintian -I --pedantic --fail-on error,warning,info,pedantic \
  "$one/$deb" 2>"$work/lintian.err") || fail "lintian: $out $(cat "$work/lintian.err")"
[ -z "$out" ] || fail "lintian: $out"

depends=$(dpkg-deb -f "$one/$deb" Depends)
[[ $depends == "quindle-apply (= $version), nodejs (>= 18), "* ]] || fail "it depends on: $depends"
# apt resolves the two packages together (simulated: nothing is installed).
apt-get install --simulate --no-install-recommends "$one/quindle-apply_${version}_amd64.deb" "$one/$deb" \
  >"$work/apt.log" 2>&1 || fail "apt cannot install the two packages: $(tail -5 "$work/apt.log")"

files=$(dpkg-deb --fsys-tarfile "$one/$deb" | tar -t | grep -v '/$' | sort)
lib=./usr/lib/quindle-apply-web
for expected in ./usr/bin/quindle-apply-web "$lib/quindle-apply-web" "$lib/server/server.js" "$lib/server/resume.js" \
  "$lib/page/index.html" "$lib/page/page.js" "$lib/node_modules/node-pty/build/Release/pty.node" \
  "$lib/node_modules/ws/index.js" "$lib/node_modules/@xterm/xterm/lib/xterm.mjs" \
  ./lib/systemd/system/quindle-apply-web.service ./usr/share/man/man1/quindle-apply-web.1.gz \
  ./usr/share/doc/quindle-apply-web/web-deployment.md ./usr/share/doc/quindle-apply-web/web-resume-protocol.md \
  ./usr/share/doc/quindle-apply-web/copyright ./usr/share/doc/quindle-apply-web/changelog.gz; do
  grep -qxF "$expected" <<<"$files" || fail "the package has no $expected: $files"
done
unwanted=$(grep -E '/(README|LICENSE)|\.md$|\.ts$|\.gyp$|/src/|/deps/|/prebuilds/|node-addon-api|puppeteer|headless|socket\.io' \
  <<<"$files" | grep -v '^./usr/share/doc/' || true)
[ -z "$unwanted" ] || fail "the package carries what the server does not run: $unwanted"

dpkg-deb -x "$one/$deb" "$work/root"
unit=$work/root/lib/systemd/system/quindle-apply-web.service
guide_unit=$(awk '/^```ini$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$source_dir/docs/web-deployment.md")
[ "$(cat "$unit")" = "${guide_unit//\/usr\/local\/bin\/quindle-apply-web//usr/bin/quindle-apply-web}" ] ||
  fail "the unit is not the guide's"

# The unit's command line, run from the unpacked tree on a port of its own and this build's
# program: the page, and a session to the menu.
exec_start=$(sed -e ':a' -e '/\\$/N; s/\\\n//; ta' "$unit" | sed -n 's/^ExecStart=//p')
read -r -a argv <<<"$exec_start"
[ "${argv[0]}" = /usr/bin/quindle-apply-web ] || fail "the unit runs ${argv[0]}"
mkdir "$work/inbox"
args=()
for ((i = 1; i < ${#argv[@]}; i++)); do
  case ${argv[i]} in
    --listen) args+=(--listen 127.0.0.1:0) && i=$((i + 1)) ;;
    --inbox) args+=(--inbox "$work/inbox") && i=$((i + 1)) ;;
    --trust-proxy | --origin) [ "${argv[i]}" = --trust-proxy ] || i=$((i + 1)) ;;
    *) args+=("${argv[i]}") ;;
  esac
done
"$work/root/usr/bin/quindle-apply-web" "${args[@]}" --program "$program" 2>"$work/server.log" &
server_pid=$!
for _ in $(seq 100); do
  port=$(sed -n 's#.*listening on http://127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$work/server.log")
  [ -z "$port" ] || break
  sleep 0.1
done
[ -n "$port" ] || fail "the packaged server did not listen: $(cat "$work/server.log")"
head -1 "$work/root/usr/lib/quindle-apply-web/quindle-apply-web" | grep -qx '#!/usr/bin/node' ||
  fail "the packaged command does not name Debian's node"
curl -fsS "http://127.0.0.1:$port/" | grep -q '<h1 id="title">apply to quindle</h1>' ||
  fail "the packaged server does not serve the page"
node -e '
  const { Applicant } = require(process.argv[1]);
  const port = Number(process.argv[2]);
  const server = { port, origin: `http://127.0.0.1:${port}` };
  (async () => {
    const applicant = await new Applicant(server, { protocols: ["quindle.v1"] }).connect();
    await applicant.waitForHighlight(1);
    applicant.close(1000);
  })().catch((error) => { console.log(error.message); process.exit(1); });
' "$source_dir/tests/web/lib.js" "$port" || fail "no session from the packaged server: $(cat "$work/server.log")"

echo "PASS"
