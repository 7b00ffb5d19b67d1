#!/usr/bin/env bash
# The README's pictures are the program's own screens as it draws them now: `make screenshots`
# renders the same bytes as the images committed under docs/screenshots/. Without ansilove or
# apngasm to render with, only what can be read without them is checked: each committed image is
# a PNG of 640x400 (the VGA font's 80x25 cells), the animations with their frame control.
set -euo pipefail

build=$(dirname "$(realpath "$1")")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
committed=$source_dir/docs/screenshots
images="title menu form saved exit startup selection"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

if command -v ansilove >/dev/null && command -v apngasm >/dev/null; then
  (cd "$work" && bash "$source_dir/tools/screenshots.sh" "$build/screenshot_tool" rendered) ||
    fail "tools/screenshots.sh failed"
  # web.png and web-phone-*.png are the web page's pictures, taken in the browser (make
  # web-screenshot, by tests/web/screenshot.js).
  [ "$(ls "$work/rendered")" = "$(ls "$committed" | grep -vx 'web\(-phone-.*\)\?\.png')" ] ||
    fail "rendered $(ls "$work/rendered" | tr '\n' ' '), committed $(ls "$committed" | tr '\n' ' ')"
  for image in $images; do
    cmp -s "$work/rendered/$image.png" "$committed/$image.png" ||
      fail "docs/screenshots/$image.png is not what the program shows now: run make screenshots"
  done
else
  echo "no ansilove or apngasm: only the committed images' headers are checked"
  for image in $images; do
    header=$(head -c 24 "$committed/$image.png" | od -An -tx1 | tr -d ' \n')
    [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$image.png is not a PNG"
    [ "${header:24:8}" = 49484452 ] || fail "$image.png does not start with its header"
    [ "${header:32:16}" = 0000028000000190 ] || fail "$image.png is not 640x400"
  done
  for image in startup selection; do
    grep -qa acTL "$committed/$image.png" || fail "$image.png is not animated"
  done
fi
echo "PASS"
