#!/usr/bin/env bash
# The packed release, as someone who downloaded it would use it: unpacked in a fresh directory it
# holds the program, its manual page, the README, the deployment guides and the licence, and
# quindle-inbox with its manual page and systemd unit (quindle-inbox reads the application the
# program saved at the end, as show prints it); the README
# is the release's own (no make target in it, the sections a user needs, every file it or a guide
# links inside the folder, the version it names this one's); the program is a stripped,
# statically linked x86-64 executable; it tells its version with no environment at all; and it
# runs one application through to the exit picture in an 80x25 tmux pane with nothing but the
# terminal: as root in an empty root directory (no libraries, no /usr, no /dev, no terminfo, no
# locales), otherwise with an empty environment.
#
#   package_test.sh ARCHIVE.tar.gz VERSION
set -euo pipefail

archive=$(realpath "$1")
version=$2
name=quindle-apply-$version-linux-x86_64
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/../e2e/e2e_lib.sh" "$archive"
cd "$WORK"

[ "$(basename "$archive")" = "$name.tar.gz" ] || fail "the archive is called $(basename "$archive")"
tar -xzf "$archive"
guides=$(cd "$source_dir/docs" && ls ssh-deployment.md web-deployment.md reviewing.md 2>/dev/null ||
  true)
[ -n "$guides" ] || fail "the source has no deployment guide"
expected=$(printf '%s\n' "$name" "$name/LICENSE" "$name/README.md" "$name/quindle-apply" \
  "$name/quindle-apply.1" "$name/quindle-inbox" "$name/quindle-inbox.1" \
  "$name/quindle-inbox-watch@.service" $(printf "$name/%s\n" $guides) | sort)
[ "$(find "$name" | sort)" = "$expected" ] || fail "the archive holds: $(tar -tzf "$archive")"
bin=$WORK/$name/quindle-apply
[ -x "$bin" ] || fail "the program is not executable"
for guide in $guides; do
  cmp -s "$name/$guide" "$source_dir/docs/$guide" || fail "$guide is not docs/$guide"
done
for doc in quindle-apply.1 quindle-inbox.1 quindle-inbox-watch@.service; do
  cmp -s "$name/$doc" "$source_dir/docs/$doc" || fail "$doc is not docs/$doc"
done
inbox=$WORK/$name/quindle-inbox
out=$("$inbox" --version) || fail "quindle-inbox --version ended with status $?"
[ "$out" = "quindle-inbox $version" ] || fail "quindle-inbox --version printed '$out'"

# The README is written for the release.
readme=$name/README.md
! grep -nE '`make[ `]|^( {4,}|\$ )make( |$)' "$readme" || fail "the README names make targets"
for heading in "# quindle-apply $version" "## What is inside" "## Run and install" "## Options" \
  "## Keys" "## The saved file" "## Exit statuses"; do
  grep -qxF "$heading" "$readme" || fail "the README has no \"$heading\""
done
! grep -nE '@[A-Z]+@|<!--' "$readme" || fail "the README keeps a placeholder"
grep -qF "quindle-apply_${version}_amd64.deb" "$readme" || fail "the README names another package"
for guide in $guides; do
  grep -qF "\`$guide\`" "$readme" || fail "the README does not list $guide"
done
# Every file linked from the README or a guide (links that are not a URL or an anchor) is inside.
for doc in "$readme" $(printf "$name/%s\n" $guides); do
  for target in $(grep -oE '\]\([^)#]+' "$doc" | sed 's/^](//' | grep -vE '^[a-z]+:' || true); do
    [ -e "$name/$target" ] || fail "$(basename "$doc") links $target, which the archive lacks"
  done
done

# The README's install lines, run from the unpacked folder into a scratch /usr/local, install
# everything there with the unit naming the installed quindle-inbox; its removal lines leave no
# file behind.
recipe() {  # the Nth block of indented lines after "To install it for every user"
  awk -v want="$1" '/^To install it for every user/ { on = 1 }
    on && /^    / { if (!inside) ++block; inside = 1; if (block == want) print substr($0, 5); next }
    { inside = 0 }' "$readme" | sed "s|/usr/local|$WORK/local|g"
}
install_lines=$(recipe 1)
mkdir -p "$WORK/local/bin"  # as on every system
(cd "$name" && bash -e <<<"$install_lines") ||
  fail "the README's install lines failed: $install_lines"
unit=$WORK/local/lib/systemd/system/quindle-inbox-watch@.service
grep -qF "ExecStart=$WORK/local/bin/quindle-inbox watch" "$unit" ||
  fail "the unit installed names another quindle-inbox: $(grep ExecStart "$unit")"
for file in bin/quindle-{apply,inbox} share/man/man1/quindle-{apply,inbox}.1; do
  [ -f "$WORK/local/$file" ] || fail "the README's install lines do not install $file"
done
bash -e <<<"$(recipe 2)" || fail "the README's removal lines failed: $(recipe 2)"
left=$(find "$WORK/local" -type f)
[ -z "$left" ] || fail "the README's removal lines leave $left"

# Static, stripped, x86-64.
headers=$(readelf -hlSW "$bin")
grep -q 'Machine: *Advanced Micro Devices X86-64' <<<"$headers" || fail "not x86-64: $headers"
! grep -q 'INTERP' <<<"$headers" || fail "the program asks for a dynamic loader"
! grep -q 'DYNAMIC' <<<"$headers" || fail "the program has a dynamic section"
! grep -q '\.symtab' <<<"$headers" || fail "the program is not stripped"
ldd_out=$(ldd "$bin" 2>&1) || true
grep -q 'not a dynamic executable' <<<"$ldd_out" || fail "ldd says: $ldd_out"
if command -v file >/dev/null; then
  file_out=$(file -b "$bin")
  grep -q 'statically linked' <<<"$file_out" && grep -q ', stripped' <<<"$file_out" ||
    fail "file says: $file_out"
fi

out=$(cd / && env -i "$bin" --version) || fail "--version ended with status $?"
[ "$out" = "quindle-apply $version" ] || fail "--version printed '$out'"

# One application, saved in root/: as root that is the whole file system the program sees.
mkdir root
saved=$WORK/root
chroot=$(PATH=$PATH:/usr/sbin:/sbin command -v chroot || true)
if [ "$(id -u)" = 0 ] && [ -n "$chroot" ]; then
  cp "$bin" root/
  run="env -i TERM=tmux-256color COLORTERM=truecolor $chroot $WORK/root /quindle-apply"
else
  echo "not root: the program runs with an empty environment, not in an empty root"
  run="env -i TERM=tmux-256color COLORTERM=truecolor $bin"
fi
RUN=$run IN=$WORK/root start_program
wait_for_menu
keys Enter
wait_for "handle -"
fields "pixel ghost" "ann lee" "17" "01-02-79" "pg" "555-0101" "555-0102" "3" "12" "ansi"
wait_for "why do you want to join quindle?"
fields "i draw" "" "" ""
wait_for "app saved as pg-art.app"
keys Space
wait_for_highlight 1
keys Escape
wait_for "upload your app to:"
status=$(wait_status 10)
[ "$status" = 0 ] || fail "exit status $status: $(cat "$WORK/stderr")"
[ -f "$saved/pg-art.app" ] || fail "no pg-art.app saved (files: $(ls -A "$saved"))"
[ "$(wc -l <"$saved/pg-art.app")" = 17 ] || fail "pg-art.app has $(wc -l <"$saved/pg-art.app") lines"
grep -qa $'^\xb3 handle ........... pixel ghost\r$' "$saved/pg-art.app" ||
  fail "pg-art.app lacks the handle: $(cat -A "$saved/pg-art.app")"
shown=$("$inbox" show "$saved/pg-art.app") || fail "quindle-inbox show ended with status $?"
grep -qx "│ handle ........... pixel ghost" <<<"$shown" || fail "quindle-inbox show: $shown"

echo "PASS"
