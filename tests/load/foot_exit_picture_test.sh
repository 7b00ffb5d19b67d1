#!/usr/bin/env bash
# The exit picture in foot, whose own background (#111111) is not black, under cage, a Wayland
# compositor without a screen: the program started from a shell script in foot, Escape typed
# into its terminal, the shell's lines after it, a screenshot (grim). Below the picture's 22 rows,
# where the shell's lines come, no pixel is the picture's black: the rows have foot's own colours
# again; above, the picture is as it was (its black there). The cell size is measured from a row
# of 80 cells in reverse video that the script prints first.
#
# As root (cage refuses to run as root, so as nobody; the key goes in by TIOCSTI, root's alone);
# skipped otherwise, and where the kernel refuses TIOCSTI.
set -uo pipefail
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*"
  exit 1
}
[ "$(id -u)" = 0 ] || skip "needs root: cage runs as nobody, and the key is typed with TIOCSTI"
[ "$(cat /proc/sys/dev/tty/legacy_tiocsti 2>/dev/null || echo 1)" = 1 ] ||
  skip "the kernel takes no TIOCSTI (dev.tty.legacy_tiocsti=0)"
missing() {
  local tool
  for tool in cage foot grim Xwayland convert python3 runuser; do
    command -v "$tool" >/dev/null 2>&1 || echo "$tool"
  done
}
if [ -n "$(missing)" ]; then
  bash "$here/../../tools/install-deps.sh" load || exit 1
  [ -z "$(missing)" ] || fail "still missing: $(missing | tr '\n' ' ')"
fi

WORK=$(mktemp -d /tmp/quindle-foot.XXXXXX)
CAGE_PID=
cleanup() {
  if [ -n "$CAGE_PID" ]; then
    kill "$CAGE_PID" 2>/dev/null
    wait "$CAGE_PID" 2>/dev/null
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT
chmod 755 "$WORK"
mkdir -m 700 "$WORK/run" "$WORK/home"
cp "$1" "$WORK/quindle-apply"
chmod 755 "$WORK/quindle-apply"

# Inside foot: the calibration row, then (once the test has looked) the program, then the
# shell's lines.
cat >"$WORK/in-foot.sh" <<EOF
#!/bin/bash
tty >"$WORK/home/tty"
printf '\e[7m%80s\e[m\n' ''
: >"$WORK/home/calibration"
while [ ! -f "$WORK/home/go" ]; do sleep 0.05; done
cd "$WORK/home"
"$WORK/quindle-apply"
echo "status \$?"
echo "a line the shell writes"
: >"$WORK/home/ended"
sleep 60
EOF
# Inside cage: foot, and a screenshot whenever the test asks for one (a file named shoot-NAME).
cat >"$WORK/in-cage.sh" <<EOF
#!/bin/bash
foot -o pad=0x0 "$WORK/in-foot.sh" &
# Until the test's directory goes, when the test ends.
while [ -d "$WORK/home" ]; do
  for request in "$WORK"/home/shoot-*; do
    [ -f "\$request" ] || continue
    grim "$WORK/home/\${request##*/shoot-}.png"
    rm -f "\$request"
  done
  sleep 0.05
done
EOF
chmod 755 "$WORK/in-foot.sh" "$WORK/in-cage.sh"
chown -R nobody "$WORK/run" "$WORK/home"

# From nobody's own directory: the test's may lie in a checkout only root can enter, and foot
# starts its shell in the directory it was started in.
cd "$WORK/home"
runuser -u nobody -- env -i PATH="$PATH" HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run" \
  LC_ALL=C.UTF-8 WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
  cage -- "$WORK/in-cage.sh" >"$WORK/cage.log" 2>&1 &
CAGE_PID=$!

wait_for() {
  local file=$1 what=$2 i
  for i in $(seq 200); do
    [ -e "$file" ] && return 0
    sleep 0.05
  done
  fail "$what; cage said: $(grep -v DEBUG "$WORK/cage.log" | tail -n 5)"
}
shoot() {
  touch "$WORK/home/shoot-$1"
  chown nobody "$WORK/home/shoot-$1"
  wait_for "$WORK/home/$1.png" "no screenshot"
  # grim writes the file in place: wait until ImageMagick can read it whole.
  local i
  for i in $(seq 20); do
    convert "$WORK/home/$1.png" info: >/dev/null 2>&1 && return 0
    sleep 0.05
  done
}
# The pixels of PICTURE in the box WIDTHxHEIGHT+X+Y: lines "COUNT #RRGGBB".
colours() {
  convert "$1" -crop "$2" +repage txt:- | awk 'NR > 1 {print $3}' | sort | uniq -c | awk '{print $1, $2}'
}

wait_for "$WORK/home/calibration" "foot did not start"
sleep 0.5
shoot calibration
# The reverse-video row: foot's foreground from the top left, 80 cells wide, one high.
pixels() { convert "$1" txt:- | awk -F'[,: ]+' 'NR > 1 {for (i = 3; i <= NF; i++) if ($i ~ /^#/) print $1, $2, $i}'; }
pixels "$WORK/home/calibration.png" >"$WORK/calibration.txt"
read -r width background < <(awk 'NR == 1 {fg = $3} $2 == 0 && $3 == fg && $1 == w {w++}
  $2 == 0 && $3 != fg && !bg {bg = $3} END {print w, bg}' "$WORK/calibration.txt")
# Its height in the middle of the row, clear of the cursor below its first cell.
height=$(awk -v x=$((width / 2)) 'NR == 1 {fg = $3} $1 == x && $3 == fg && $2 == h {h++} END {print h}' \
  "$WORK/calibration.txt")
[ -n "$width" ] && [ "$width" -ge 80 ] && [ "$height" -gt 0 ] || fail "no calibration row measured"
cell_width=$((width / 80))
cell_height=$height
echo "foot's cells ${cell_width}x$cell_height pixels, its background $background"
[ "$background" != "#000000" ] || fail "foot's background is black: nothing to see"

touch "$WORK/home/go"
# The menu stands once the highlighted item's red (#AA0000) is at column 31 of row 17.
menu_up() {
  shoot menu
  local colour
  colour=$(colours "$WORK/home/menu.png" "1x1+$((30 * cell_width + cell_width / 2))+$((16 * cell_height + 1))" | awk '{print $2}')
  rm -f "$WORK/home/menu.png"
  [ "$colour" = "#AA0000" ]
}
for i in $(seq 50); do
  menu_up && break
  [ "$i" = 50 ] && fail "the menu did not come up in foot"
done
python3 - "$(cat "$WORK/home/tty")" <<'EOF'
import fcntl, sys, termios
with open(sys.argv[1], 'wb', buffering=0) as tty:
    fcntl.ioctl(tty, termios.TIOCSTI, b'\x1b')
EOF
wait_for "$WORK/home/ended" "Escape did not end the program"
sleep 0.5
shoot after
picture="$WORK/home/after.png"
below="$((80 * cell_width))x$((3 * cell_height))+0+$((22 * cell_height))"
above="$((80 * cell_width))x$((22 * cell_height))+0+0"
echo "below the picture: $(colours "$picture" "$below" | sort -rn | head -n 4 | tr '\n' ' ')"
colours "$picture" "$above" | grep -q ' #000000$' || fail "the exit picture's black is gone from its rows"
if colours "$picture" "$below" | grep -q ' #000000$'; then
  fail "below the exit picture the shell's rows show the picture's black: $(colours "$picture" "$below" | grep ' #000000$') pixels"
fi
echo "PASS: below the exit picture foot's own background, the picture above as it was"
