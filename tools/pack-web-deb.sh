#!/usr/bin/env bash
# Packs the web server as a Debian package of its own, beside the program's:
#
#   pack-web-deb.sh OUT/quindle-apply-web_VERSION_amd64.deb VERSION
#
# quindle-apply-web depends on quindle-apply of the same version and on nodejs (18 or later) and
# installs the server, its page and the npm packages it runs with (web/node_modules as npm ci
# built them here, node-pty's module for this system among them) in /usr/lib/quindle-apply-web,
# the command in /usr/bin, its manual page, the systemd unit of docs/web-deployment.md (not
# enabled: the guide makes the account and the inbox first) and the guides in
# /usr/share/doc/quindle-apply-web with the licences of everything it carries. Owned by root,
# every time stamp that of the last commit (SOURCE_DATE_EPOCH when set): the same tree packs to
# the same bytes.
set -euo pipefail

out=$1
version=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd -P)
web=$source_dir/web
# shellcheck source=tools/pack-lib.sh
source "$source_dir/tools/pack-lib.sh"
take_release_time

changelog_version=$(sed -n '1s/^quindle-apply (\([^)]*\)).*/\1/p' "$source_dir/docs/changelog")
[ "$changelog_version" = "$version" ] ||
  fail "docs/changelog's latest entry is $changelog_version, not $version: add an entry for $version"
web_version=$(sed -n 's/^  "version": "\(.*\)",$/\1/p' "$web/package.json")
[ "$web_version" = "$version" ] || fail "web/package.json's version is $web_version, not $version"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$(dirname "$out")"
root=$stage/root
lib=$root/usr/lib/quindle-apply-web
doc=$root/usr/share/doc/quindle-apply-web

# The server as `make install` puts it, then of the npm packages only what runs: no read-me,
# licence (they go into the copyright file), type declarations or sources of a build.
bash "$source_dir/tools/install-web.sh" install /usr "$root" >/dev/null
modules=$lib/node_modules
rm -rf "$modules/node-addon-api" "$modules/@xterm/xterm/src" "$modules/@xterm/xterm/typings" \
  "$modules/node-pty/typings" "$modules/node-pty/binding.gyp"
find "$modules" -type f \( -iname 'readme*' -o -iname 'license*' -o -iname 'changelog*' -o -name '*.md' \
  -o -name '*.d.ts' -o -name '*.ts' -o -name '*.test.js' \) -delete
find "$modules" -type d -empty -delete
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$modules/node-pty/build/Release/pty.node"
chmod 0644 "$modules/node-pty/build/Release/pty.node"
# Debian's node, named: no search of PATH for it.
sed -i '1s|^#!/usr/bin/env node$|#!/usr/bin/node|' "$lib/quindle-apply-web"

# The unit as the guide gives it, the command where the package puts it.
unit=$(awk '/^```ini$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' "$source_dir/docs/web-deployment.md")
[[ $unit == *"[Service]"* ]] || fail "docs/web-deployment.md has no unit"
install -d -m 0755 "$root/lib/systemd/system" "$root/usr/share/man/man1" "$doc" "$root/DEBIAN"
printf '%s\n' "${unit//\/usr\/local\/bin\/quindle-apply-web//usr/bin/quindle-apply-web}" \
  >"$root/lib/systemd/system/quindle-apply-web.service"
gzip -9n <"$source_dir/docs/quindle-apply-web.1" >"$root/usr/share/man/man1/quindle-apply-web.1.gz"
gzip -9n <"$source_dir/docs/changelog" >"$doc/changelog.gz"
install -m 0644 "$source_dir/docs/web-deployment.md" "$source_dir/docs/web-resume-protocol.md" "$doc/"

# The licences: this project's, then each npm package's, in Debian's machine-readable form.
{
  copyright_head
  for package in @xterm/xterm node-pty ws; do
    file=$(ls "$web/node_modules/$package"/LICENSE* | head -1)
    echo
    echo "Files: usr/lib/quindle-apply-web/node_modules/$package/*"
    echo "Copyright: $(grep -m1 -i '^copyright' "$file" | sed -E 's/^[Cc]opyright( \([cC]\))? *//')"
    echo "License: Expat"
    licence_text "$file"
  done
} >"$doc/copyright"

install -d -m 0755 "$root/usr/share/lintian/overrides"
cat >"$root/usr/share/lintian/overrides/quindle-apply-web" <<'END'
# node-pty's module as npm ci builds it with node-gyp, whose flags have no -z now.
quindle-apply-web: hardening-no-bindnow [usr/lib/quindle-apply-web/node_modules/node-pty/build/Release/pty.node]
# The page the server serves, not documentation.
quindle-apply-web: package-contains-documentation-outside-usr-share-doc [usr/lib/quindle-apply-web/page/index.html]
# The service runs in systemd's sandbox, which an init script could not give it.
quindle-apply-web: package-supports-alternative-init-but-no-init.d-script [lib/systemd/system/quindle-apply-web.service]
# The npm packages' own layout, which their package.json files name.
quindle-apply-web: repeated-path-segment lib [usr/lib/quindle-apply-web/node_modules/*/lib/]
END
chmod 0644 "$doc"/* "$root/usr/share/man/man1/"* "$root/lib/systemd/system/"* "$root/usr/share/lintian/overrides/"*
cat >"$root/DEBIAN/control" <<EOF
Package: quindle-apply-web
Version: $version
Architecture: amd64
Maintainer: quindle <apply@quindle.invalid>
Installed-Size: $(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)
Depends: quindle-apply (= $version), nodejs (>= 18), libc6, libgcc-s1, libstdc++6
Section: web
Priority: optional
Description: quindle art group's application form served in a web page
 quindle-apply-web serves the quindle-apply application form in a web page:
 each browser gets its own pseudo-terminal running the program, shown by
 xterm.js in the exact VGA colours, and every application lands in the
 program's inbox. A connection that drops is held for the page to come back.
 The systemd unit is installed but not enabled; see the deployment guide.
EOF
build_deb "$root" "$out"
mv "$out.tmp" "$out"
echo "$out"
