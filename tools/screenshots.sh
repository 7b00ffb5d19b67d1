#!/usr/bin/env bash
# Renders the README's pictures: the screens tools/screenshot_tool.cpp takes from a scripted run
# of the program, drawn in the VGA font by ansilove, the animations joined by apngasm (APNG, each
# frame as long as the program showed it). The same program renders to the same bytes.
#
#   screenshots.sh SCREENSHOT_TOOL OUTDIR
#
# OUTDIR gets title.png, menu.png, form.png, saved.png, exit.png (640x400, 16-colour palette
# PNGs) and startup.png, selection.png (animated).
set -euo pipefail

tool=$(realpath "$1")
out=$2
for command in ansilove apngasm; do
  command -v $command >/dev/null || { echo "screenshots.sh: no $command (tools/install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$out"
out=$(realpath "$out")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$tool" screens
# Each picture, and then each animation, drawn on a processor of its own.
printf '%s\n' screens/*.xb screens/*/*.xb |
  xargs -P "$(nproc)" -I{} sh -c 'ansilove -q -o "${1%.xb}.png" "$1" >/dev/null' sh {}
for still in title menu form saved exit; do
  cp "screens/$still.png" "$out/$still.png"
done
jobs=()
for animation in startup selection; do
  # -f: frame 000, the last picture, is the still image of viewers that do not animate.
  apngasm "$out/$animation.png" "screens/$animation/000.png" -f -z1 >/dev/null &
  jobs+=("$!")
done
for job in "${jobs[@]}"; do wait "$job"; done
