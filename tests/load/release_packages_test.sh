#!/usr/bin/env bash
# The release archive and the Debian package are reproducible, and the package is lintian-clean:
# two release trees at different paths, built a while apart with different umasks, time zones
# and locales, pack to the same bytes, every time stamp in them that of the last commit; lintian
# finds nothing at any level, pedantic included (the one override carries its reason); the
# package holds the program, the compressed manual page, the release's README, the guides, the
# copyright file and the changelog, and quindle-inbox with its manual page and systemd unit, the
# libraries it links among the package's dependencies; and its programs run.
#
#   release_packages_test.sh PROGRAM    (not used: the test builds its own release trees)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(quindle-apply VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
archive=quindle-apply-$version-linux-x86_64.tar.gz
deb=quindle-apply_${version}_amd64.deb
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

command -v lintian >/dev/null || fail "no lintian: make load-test installs it"

build() {  # TREE UMASK TZ LC_ALL
  (umask "$2" && cd "$source_dir" && TZ=$3 LC_ALL=$4 make --no-print-directory release deb \
    RELEASE="$1" DIST="$1/dist") >"$1.log" 2>&1 || fail "make release deb in $1: $(cat "$1.log")"
}
build "$work/first" 022 UTC C
mkdir "$work/second"
build "$work/second/tree" 002 Pacific/Auckland C.UTF-8
for file in "$archive" "$deb"; do
  cmp "$work/first/dist/$file" "$work/second/tree/dist/$file" || fail "two builds of $file differ"
done
one=$work/first/dist

# Every time stamp is the last commit's.
stamps=$( (tar -tvzf "$one/$archive" --full-time --utc && dpkg-deb --fsys-tarfile "$one/$deb" |
  tar -tv --full-time --utc) | awk '{ print $4 " " $5 }' | sort -u)
[ "$stamps" = "$(date -u -d "@$epoch" '+%F %T')" ] ||
  fail "the time stamps are $stamps, not the last commit's $(date -u -d "@$epoch" '+%F %T')"

# lintian leaves its ELF index (mldbm-elf-*) in TMPDIR: here, in the test's own directory.
mkdir "$work/lintian-tmp"
out=$(TMPDIR=$work/lintian-tmp lintian -I --pedantic --fail-on error,warning,info,pedantic \
  "$one/$deb" 2>"$work/lintian.err") ||
  fail "lintian: $out $(cat "$work/lintian.err")"
[ -z "$out" ] || fail "lintian: $out"

guides=$(cd "$source_dir/docs" && ls ssh-deployment.md web-deployment.md reviewing.md 2>/dev/null ||
  true)
doc=./usr/share/doc/quindle-apply
unit=quindle-inbox-watch@.service
expected=$(printf '%s\n' ./usr/bin/quindle-apply ./usr/share/man/man1/quindle-apply.1.gz \
  ./usr/bin/quindle-inbox ./usr/share/man/man1/quindle-inbox.1.gz "./lib/systemd/system/$unit" \
  "$doc/README.md" "$doc/changelog.gz" "$doc/copyright" \
  ./usr/share/lintian/overrides/quindle-apply $(printf "$doc/%s\n" $guides) | sort)
[ "$(dpkg-deb --fsys-tarfile "$one/$deb" | tar -t | grep -v '/$' | sort)" = "$expected" ] ||
  fail "the package holds: $(dpkg-deb -c "$one/$deb")"
dpkg-deb -x "$one/$deb" "$work/root"
tar -C "$work" -xzf "$one/$archive"
unpacked=$work/${archive%.tar.gz}
cmp "$work/root/$doc/README.md" "$unpacked/README.md" || fail "the package's README is not the archive's"
for guide in $guides; do
  cmp "$work/root/$doc/$guide" "$source_dir/docs/$guide" || fail "the package's $guide differs"
done
for page in quindle-apply.1 quindle-inbox.1; do
  zcat "$work/root/usr/share/man/man1/$page.gz" | cmp - "$source_dir/docs/$page" ||
    fail "the package's manual page is not docs/$page"
done
cmp "$work/root/lib/systemd/system/$unit" "$source_dir/docs/$unit" || fail "the package's $unit differs"
depends=$(dpkg-deb -f "$one/$deb" Depends)
[[ $depends == *libgmime-3.0-0* && $depends == *libc6* ]] || fail "the package depends on: $depends"
out=$("$work/root/usr/bin/quindle-inbox" --version) || fail "quindle-inbox --version ended with status $?"
[ "$out" = "quindle-inbox $version" ] || fail "quindle-inbox --version printed '$out'"
for program in quindle-apply quindle-inbox; do
  cmp "$work/root/usr/bin/$program" "$unpacked/$program" || fail "the package's $program is not the archive's"
done
out=$(env -i "$work/root/usr/bin/quindle-apply" --version) || fail "--version ended with status $?"
[ "$out" = "quindle-apply $version" ] || fail "--version printed '$out'"

echo "PASS"
