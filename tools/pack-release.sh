#!/usr/bin/env bash
# Packs what is handed out, from the release tree's program and this source tree's documents:
#
#   pack-release.sh archive PROGRAM OUT/quindle-apply-VERSION-linux-x86_64.tar.gz VERSION [INBOX]
#   pack-release.sh deb PROGRAM OUT/quindle-apply_VERSION_amd64.deb VERSION [INBOX]
#
# INBOX, the reviewers' program quindle-inbox, is packed beside the program with its manual page
# and its systemd unit (in the package: /usr/bin, the manuals, /lib/systemd/system, and the
# libraries it links named in Depends).
#
# The archive is one folder of that name: the program, its manual page, the README written for
# the release (docs/release-readme.md, with the source README's sections it names), the deployment
# guides and the licence. The Debian package installs the program in /usr/bin, the manual page,
# and the same README and guides in /usr/share/doc/quindle-apply with the licence as its
# machine-readable copyright file and docs/changelog. Both are owned by root, every time stamp
# that of the last commit (SOURCE_DATE_EPOCH when set): the same tree packs to the same bytes.
set -euo pipefail

kind=$1
program=$2
out=$3
version=$4
inbox=${5:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd -P)
# The guides a release carries, those of them that exist.
guides=()
for guide in docs/ssh-deployment.md docs/web-deployment.md docs/reviewing.md; do
  [ -f "$source_dir/$guide" ] && guides+=("$source_dir/$guide")
done
# shellcheck source=tools/pack-lib.sh
source "$source_dir/tools/pack-lib.sh"
take_release_time

# A section of the source README, its heading to the next one, with links into docs/ made links to
# the guides beside the release README.
readme_section() {
  awk -v heading="## $1" '
    $0 == heading { inside = 1; print; next }
    inside && /^## / { exit }
    inside { print }' "$source_dir/README.md" |
    sed -E 's#\[docs/([A-Za-z0-9_.-]+)\]\(docs/#[\1](#g; s#\]\(docs/#](#g' |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# docs/release-readme.md with its version, its list of guides and the README's sections filled in.
write_readme() {
  local line section guide title
  while IFS= read -r line; do
    if [ "$line" = "<!-- guides -->" ]; then
      for guide in "${guides[@]}"; do
        title=$(sed -n '1s/^# //p' "$guide")
        echo "- \`$(basename "$guide")\`: ${title,};"
      done
    elif [[ $line =~ ^\<!--\ README:\ (.*)\ --\>$ ]]; then
      section=$(readme_section "${BASH_REMATCH[1]}")
      [ -n "$section" ] || fail "README.md has no section '${BASH_REMATCH[1]}'"
      printf '%s\n' "$section"
    else
      printf '%s\n' "${line//@VERSION@/$version}"
    fi
  done <"$source_dir/docs/release-readme.md" >"$1"
}

unit=quindle-inbox-watch@.service
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$(dirname "$out")"

if [ "$kind" = archive ]; then
  name=$(basename "$out" .tar.gz)
  mkdir "$stage/$name"
  install -m 0755 "$program" "$stage/$name/quindle-apply"
  install -m 0644 "$source_dir/docs/quindle-apply.1" "$source_dir/LICENSE" "${guides[@]}" \
    "$stage/$name/"
  if [ -n "$inbox" ]; then
    install -m 0755 "$inbox" "$stage/$name/quindle-inbox"
    install -m 0644 "$source_dir/docs/quindle-inbox.1" "$source_dir/docs/$unit" "$stage/$name/"
  fi
  write_readme "$stage/$name/README.md"
  tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -cf - "$name" | gzip -9n >"$out.tmp"
elif [ "$kind" = deb ]; then
  changelog_version=$(sed -n '1s/^quindle-apply (\([^)]*\)).*/\1/p' "$source_dir/docs/changelog")
  [ "$changelog_version" = "$version" ] ||
    fail "docs/changelog's latest entry is $changelog_version, not $version: add an entry for $version"
  root=$stage/root
  doc=$root/usr/share/doc/quindle-apply
  install -d -m 0755 "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/man/man1" "$doc" \
    "$root/usr/share/lintian/overrides"
  install -m 0755 "$program" "$root/usr/bin/quindle-apply"
  gzip -9n <"$source_dir/docs/quindle-apply.1" >"$root/usr/share/man/man1/quindle-apply.1.gz"
  gzip -9n <"$source_dir/docs/changelog" >"$doc/changelog.gz"
  install -m 0644 "${guides[@]}" "$doc/"
  depends=
  if [ -n "$inbox" ]; then
    install -m 0755 "$inbox" "$root/usr/bin/quindle-inbox"
    gzip -9n <"$source_dir/docs/quindle-inbox.1" >"$root/usr/share/man/man1/quindle-inbox.1.gz"
    install -D -m 0644 "$source_dir/docs/$unit" "$root/lib/systemd/system/$unit"
    # The libraries quindle-inbox links (GMime and what it needs), as dpkg-shlibdeps finds them.
    mkdir -p "$stage/shlibs/debian"
    printf 'Source: quindle-apply\n\nPackage: quindle-apply\nArchitecture: amd64\n' \
      >"$stage/shlibs/debian/control"
    depends=$(cd "$stage/shlibs" && dpkg-shlibdeps -O "$root/usr/bin/quindle-inbox" 2>/dev/null |
      sed -n 's/^shlibs:Depends=//p') && [ -n "$depends" ] ||
      fail "dpkg-shlibdeps cannot tell what quindle-inbox needs (it comes with dpkg-dev)"
  fi
  write_readme "$doc/README.md"
  # The licence in Debian's machine-readable form: its copyright line, then its text.
  copyright_head >"$doc/copyright"
  cat >"$root/usr/share/lintian/overrides/quindle-apply" <<'EOF'
# The program is linked statically on purpose: it runs with no library, no terminfo and no locale
# files, in an SSH account's bare environment or an empty root alike.
quindle-apply: statically-linked-binary [usr/bin/quindle-apply]
EOF
  chmod 0644 "$doc"/* "$root/usr/share/man/man1/"* "$root/usr/share/lintian/overrides/"*
  depends_line= inbox_description=
  if [ -n "$inbox" ]; then
    depends_line=$'\n'"Depends: $depends"
    inbox_description=$'\n .\n quindle-inbox is the group\'s side: it lists, shows and exports the\n'
    inbox_description+=$' applications in an inbox, and its watch service mails each one as it\n arrives.'
  fi
  cat >"$root/DEBIAN/control" <<EOF
Package: quindle-apply
Version: $version
Architecture: amd64
Maintainer: quindle <apply@quindle.invalid>
Installed-Size: $(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)$depends_line
Section: utils
Priority: optional
Description: DOS-era application form of the quindle art group, in a terminal
 quindle-apply brings the quindle art group's full-screen application form
 back to life in a terminal of at least 80x25: an animated menu, the
 questions answered one by one in small line editors, and the answers saved
 as a framed code page 437 text file to upload to the group. With --inbox it
 serves many applicants at once, for example over SSH.$inbox_description
EOF
  build_deb "$root" "$out"
else
  fail "unknown kind '$kind': archive or deb"
fi
mv "$out.tmp" "$out"
echo "$out"
