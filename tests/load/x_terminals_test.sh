#!/usr/bin/env bash
# The program in real X terminals (xterm, st, rxvt-unicode) under Xvfb, each 80x26 in the
# misc-fixed 10x20 bitmap font with TERM as the terminal sets it, started from an interactive
# bash as a user would, typed into with xdotool and looked at by screenshots (ImageMagick):
# - nothing typed, the program is still on the menu 3 s after its start;
# - the menu's cells have the VGA's colours by their pixels: the highlight's red background
#   (#AA0000), the items' light red text (#FF5555), the logo's brown (#AA5500);
# - after Escape, below the exit picture, from the shell's prompt on row 23 down, the cells show
#   the terminal's own background (xterm's and urxvt's white), not the picture's black;
# - after Escape (status 0) and after Ctrl-C (status 255), a row of the terminal's 16 colours
#   printed by the shell is the same, pixel for pixel, as that row printed before the program ran:
#   every palette entry the program set has been given back.
# Beside them, Debian's shellinabox, a web terminal whose emulator knows no 24-bit colour and
# answers nothing, serves the program to its page in Chromium (tests/web/shellinabox_test.js):
# the menu's text and its colours in the 256, read from the page.
# Every terminal is tried, the results are printed as a table, and any failure fails the test.
# With X_TERMINALS_SHOTS=DIR the screenshots are copied to DIR for a look.
set -uo pipefail

export LC_ALL=C.UTF-8
PROGRAM=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIP: $*"
  exit 77
}
missing() {
  local tool
  for tool in Xvfb xterm st urxvt xdotool xwininfo import convert compare shellinaboxd chromium node; do
    command -v "$tool" >/dev/null 2>&1 || echo "$tool"
  done
  [ -f /usr/share/fonts/X11/misc/10x20.pcf.gz ] || echo "10x20.pcf.gz"
}
if [ -n "$(missing)" ]; then
  [ "$(id -u)" = 0 ] ||
    skip "needs $(missing | tr '\n' ' ')(install them with: sudo bash tools/install-deps.sh load)"
  bash "$here/../../tools/install-deps.sh" load || exit 1
  [ -z "$(missing)" ] || { echo "FAIL: still missing: $(missing | tr '\n' ' ')"; exit 1; }
fi

WORK=$(mktemp -d /tmp/quindle-xterms.XXXXXX)
XVFB_PID=
TERMINAL_PID=
cleanup() {
  stop_terminal
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

COLUMNS_=80
ROWS_=26
CELL_WIDTH=10
CELL_HEIGHT=20
CORE_FONT=-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1
# st takes its font from fontconfig, which on Debian refuses bitmap fonts: a private
# configuration that knows only the same 10x20 font.
mkdir -p "$WORK/fonts" "$WORK/home"
ln -s /usr/share/fonts/X11/misc/10x20.pcf.gz "$WORK/fonts/"
cat >"$WORK/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$WORK/fonts</dir>
  <cachedir>$WORK/fontcache</cachedir>
</fontconfig>
EOF
# The shell in the terminal: a fixed prompt, `row` to print the 16 colours on the first line of
# a cleared screen, `go` to run the program; each notes in a file when it is done.
cat >"$WORK/bashrc" <<EOF
PS1='\$ '
HISTFILE=
echo "\$TERM" >"$WORK/term"
echo \$\$ >"$WORK/shell.pid"
row() {
  clear
  local c
  for c in 40 41 42 43 44 45 46 47 100 101 102 103 104 105 106 107; do printf '\e[%sm    ' \$c; done
  printf '\e[m\n'
  : >"$WORK/row-done"
}
go() {
  "$PROGRAM"
  echo \$? >"$WORK/status"
}
EOF

failures=()
# Notes a failure of the terminal under test and returns 1.
fail() {
  failures+=("$*")
  echo "  FAIL: $*"
  return 1
}


# Polls COMMAND every 50 ms for at most SECONDS; its status.
poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.05
  done
}

start_xvfb() {
  # -displayfd: the server takes the first free display and says which.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  poll 10 test -s "$WORK/display" || { echo "FAIL: Xvfb did not start: $(cat "$WORK/xvfb.log")"; exit 1; }
  DISPLAY=":$(cat "$WORK/display")"
  export DISPLAY
}

alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! alive "$1"; }

# The terminal, and with it the shell and the program (hung up when it goes); whatever is left of
# them is killed.
stop_terminal() {
  local pid
  if [ -n "$TERMINAL_PID" ]; then
    kill "$TERMINAL_PID" 2>/dev/null
    poll 5 gone "$TERMINAL_PID" || kill -9 "$TERMINAL_PID" 2>/dev/null
    wait "$TERMINAL_PID" 2>/dev/null
    TERMINAL_PID=
  fi
  for pid in "${OTHER_PIDS[@]}"; do
    poll 2 gone "$pid" || kill -9 "$pid" 2>/dev/null
  done
  OTHER_PIDS=()
}
OTHER_PIDS=()

window_mapped() {
  WINDOW=$(xdotool search --onlyvisible --pid "$TERMINAL_PID" 2>/dev/null | head -n 1)
  [ -n "$WINDOW" ]
}
# The first window the terminal maps; sets WINDOW and ORIGIN_X/ORIGIN_Y, the top left pixel of
# the first cell: inside the window's X border and the terminal's 2-pixel inner border.
find_window() {
  WINDOW=
  poll 10 window_mapped || { fail "no window of the terminal"; return 1; }
  local info x y border width height
  info=$(xwininfo -id "$WINDOW")
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  border=$(awk '/Border width/ {print $3}' <<<"$info")
  width=$(awk '/Width:/ {print $2}' <<<"$info")
  height=$(awk '/Height:/ {print $2}' <<<"$info")
  ORIGIN_X=$((x + border + 2))
  ORIGIN_Y=$((y + border + 2))
  if [ "$width" != $((COLUMNS_ * CELL_WIDTH + 4)) ] || [ "$height" != $((ROWS_ * CELL_HEIGHT + 4)) ]; then
    fail "the window is ${width}x$height, not ${COLUMNS_}x$ROWS_ cells of ${CELL_WIDTH}x$CELL_HEIGHT"
    return 1
  fi
}

# The cells from ROW, COLUMN (1-based), COLUMNS wide and ROWS high, into FILE (PNG).
shoot() {
  local file=$1 row=$2 column=$3 columns=$4 rows=$5
  import -silent -window root \
    -crop "$((columns * CELL_WIDTH))x$((rows * CELL_HEIGHT))+$((ORIGIN_X + (column - 1) * CELL_WIDTH))+$((ORIGIN_Y + (row - 1) * CELL_HEIGHT))" \
    +repage "$file" 2>/dev/null
}

# How many pixels of each colour cell ROW, COLUMN of the picture FILE (from cell 1, 1) holds:
# lines "COUNT #RRGGBB".
cell_colours() {
  local file=$1 row=$2 column=$3
  convert "$file" -crop "${CELL_WIDTH}x$CELL_HEIGHT+$(((column - 1) * CELL_WIDTH))+$(((row - 1) * CELL_HEIGHT))" \
    +repage txt:- | awk 'NR > 1 {print $3}' | sort | uniq -c | awk '{print $1, $2}'
}
# Whether cell ROW, COLUMN of FILE holds COLOUR: all its pixels (`all`) or some (`some`).
cell_has() {
  local file=$1 row=$2 column=$3 how=$4 colour=$5 colours
  colours=$(cell_colours "$file" "$row" "$column")
  case $how in
    all) [ "$colours" = "$((CELL_WIDTH * CELL_HEIGHT)) $colour" ] ;;
    some) grep -q " $colour\$" <<<"$colours" ;;
  esac
}

type_line() {
  xdotool type --delay 10 "$1" && xdotool key Return
}

# The shell's colour row, into FILE once the terminal shows it: 16 blocks of 4 cells, each cell
# of one colour (which also proves the cells are where they are taken to be).
colour_row_shown() {
  local file=$1 block
  shoot "$file" 1 1 64 1 || return 1
  [ "$(convert "$file" -format %k info:)" = 16 ] || return 1
  for block in $(seq 0 15); do
    [ "$(cell_colours "$file" 1 $((block * 4 + 1)) | wc -l)" = 1 ] || return 1
    [ "$(cell_colours "$file" 1 $((block * 4 + 4)) | wc -l)" = 1 ] || return 1
  done
}
colour_row() {
  local file=$1
  rm -f "$WORK/row-done"
  type_line row
  poll 5 test -f "$WORK/row-done" || { fail "the shell did not print the colour row"; return 1; }
  poll 2 colour_row_shown "$file" || true
}

# The menu as the program draws it: the first item highlighted, light red on red; the second
# light red on black; the logo's brown.
menu_shown() {
  shoot "$WORK/menu.png" 1 1 80 25 || return 1
  cell_has "$WORK/menu.png" 17 31 all '#AA0000' &&
    cell_has "$WORK/menu.png" 17 33 some '#FF5555' && cell_has "$WORK/menu.png" 17 33 some '#AA0000' &&
    cell_has "$WORK/menu.png" 18 34 some '#FF5555' && cell_has "$WORK/menu.png" 18 34 some '#000000' &&
    cell_has "$WORK/menu.png" 9 7 some '#AA5500'
}
menu_report() {
  local cell
  for cell in "17 31" "17 33" "18 34" "9 7"; do
    # shellcheck disable=SC2086 # row and column
    echo "    cell $cell: $(cell_colours "$WORK/menu.png" $cell | tr '\n' ' ')"
  done
}

# The program's process: the child of the terminal's shell (from /proc, so no procps is needed).
program_pid() {
  local stat pid comm ppid shell
  shell=$(cat "$WORK/shell.pid")
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm _ ppid _ 2>/dev/null <"$stat" || continue
    [ "$ppid" = "$shell" ] && [ "$comm" = "(quindle-apply)" ] && echo "$pid" && return
  done
}
# Seconds since the $EPOCHREALTIME given, to the tenth.
since() {
  local start=${1/[.,]/} now=${EPOCHREALTIME/[.,]/}
  printf '%d.%d' $(((now - start) / 1000000)) $(((now - start) / 100000 % 10))
}
program_started() {
  PID=$(program_pid)
  [ -n "$PID" ] || [ -f "$WORK/status" ]
}
program_status() { [ -f "$WORK/status" ] && cat "$WORK/status"; }
menu_or_end() { [ -f "$WORK/status" ] || menu_shown; }

# Below the exit picture, from row 23 (the shell's prompt, "$ ") down to the last row: every
# cell right of the prompt in the terminal's own background, BACKGROUND (#RRGGBB).
below_picture_plain() {
  local background=$1 row column
  shoot "$WORK/below.png" 23 1 80 $((ROWS_ - 22)) || return 1
  for row in $(seq 1 $((ROWS_ - 22))); do
    for column in 4 40 80; do
      cell_has "$WORK/below.png" "$row" "$column" all "$background" || return 1
    done
  done
}

# One run of the program from the shell: with `idle`, 3 s with nothing typed first, after which
# it must still be running; its menu in the VGA's colours; KEY (an xdotool key name) to end it
# with STATUS; then the colour row as before. Returns 2 where the program would not end.
round() {
  local key=$1 expected=$2 name=$3 idle=${4:-} different started
  rm -f "$WORK/status"
  type_line go
  started=$EPOCHREALTIME
  PID=
  poll 2 program_started
  [ -n "$PID" ] && OTHER_PIDS+=("$PID")
  if [ -n "$idle" ]; then
    sleep 3
    [ -f "$WORK/status" ] && fail "the program ended by itself within 3 s, nothing typed (status $(program_status))"
  fi
  if [ ! -f "$WORK/status" ]; then
    if poll 6 menu_or_end; then
      [ -n "$idle" ] || [ -f "$WORK/status" ] ||
        echo "  the menu in its colours $(since "$started") s after the start"
    else
      menu_report
      fail "the menu's cells are not in the VGA's colours (before $name)"
    fi
    [ -f "$WORK/status" ] && fail "the program ended by itself (status $(program_status)), nothing typed (before $name)"
  fi
  if [ ! -f "$WORK/status" ]; then
    xdotool key "$key"
    poll 10 test -f "$WORK/status" || { fail "$name did not end the program"; return 2; }
    [ "$(program_status)" = "$expected" ] ||
      fail "$name ended the program with status $(program_status), not $expected"
    if [ "$key" = Escape ] && ! poll 2 below_picture_plain "$BACKGROUND"; then
      fail "below the exit picture the rows are not the terminal's own $BACKGROUND: $(cell_colours "$WORK/below.png" 2 40 | tr '\n' ' ')"
    fi
  fi
  # However the program ended, the palette must be the terminal's own again.
  colour_row "$WORK/row-$name.png" || return 2
  different=$(compare -metric AE "$WORK/row-before.png" "$WORK/row-$name.png" null: 2>&1)
  [ "$different" = 0 ] || fail "after $name the 16 colours differ by $different pixels"
  return 0
}

# The terminal's own background, from an empty cell right of the shell's prompt: BACKGROUND.
terminal_background() {
  shoot "$WORK/background.png" 2 40 1 1 || { fail "no look at the terminal's background"; return 1; }
  BACKGROUND=$(cell_colours "$WORK/background.png" 1 1 | awk '{print $2}')
  [ "$(wc -w <<<"$BACKGROUND")" = 1 ] || { fail "the terminal's background is not one colour"; return 1; }
  echo "  its own background $BACKGROUND"
}

focused() { [ "$(xdotool getwindowfocus)" = "$WINDOW" ]; }

# Runs the whole round in the terminal NAME started by the command line that follows.
results=()
try_terminal() {
  local name=$1 start=$SECONDS shot
  shift
  failures=()
  echo "== $name"
  rm -f "$WORK/shell.pid" "$WORK"/*.png
  env -i PATH="$PATH" HOME="$WORK/home" DISPLAY="$DISPLAY" LC_ALL=C.UTF-8 \
    FONTCONFIG_FILE="$WORK/fonts.conf" "$@" -e bash --rcfile "$WORK/bashrc" -i \
    >"$WORK/$name.log" 2>&1 &
  TERMINAL_PID=$!
  {
    poll 10 test -s "$WORK/shell.pid" || fail "no shell in the terminal: $(cat "$WORK/$name.log")"
  } && OTHER_PIDS+=("$(cat "$WORK/shell.pid")") && find_window && {
    # No window manager: the keyboard goes where the pointer is.
    xdotool mousemove $((ORIGIN_X + 400)) $((ORIGIN_Y + 260)) && xdotool windowfocus "$WINDOW" &&
      poll 2 focused || fail "the terminal's window does not take the keyboard"
  } && echo "  TERM=$(cat "$WORK/term")" && colour_row "$WORK/row-before.png" && {
    colour_row_shown "$WORK/row-before.png" || fail "the colour row before the program is not 16 colours"
  } && terminal_background && round Escape 0 Escape idle && round ctrl+c 255 Ctrl-C ||
    [ ${#failures[@]} != 0 ] || fail "stopped before the end"
  if [ -n "${X_TERMINALS_SHOTS:-}" ]; then
    mkdir -p "$X_TERMINALS_SHOTS"
    for shot in "$WORK"/*.png; do
      [ -f "$shot" ] && cp "$shot" "$X_TERMINALS_SHOTS/$name-$(basename "$shot")"
    done
  fi
  stop_terminal
  if [ ${#failures[@]} = 0 ]; then
    results+=("$(printf '%-11s PASS %3d s' "$name" $((SECONDS - start)))")
  else
    local reasons
    reasons=$(printf '%s; ' "${failures[@]}")
    results+=("$(printf '%-11s FAIL %3d s  %s' "$name" $((SECONDS - start)) "${reasons%; }")")
  fi
}

start_xvfb
try_terminal xterm xterm -geometry ${COLUMNS_}x$ROWS_+0+0 -fn "$CORE_FONT" -b 2
try_terminal st st -g ${COLUMNS_}x$ROWS_+0+0 -f "Fixed:pixelsize=$CELL_HEIGHT"
try_terminal urxvt urxvt +sb -geometry ${COLUMNS_}x$ROWS_+0+0 -fn "$CORE_FONT" -b 2

# shellinabox in Chromium, no X server needed: its own test, one row of the table.
try_shellinabox() {
  local start=$SECONDS output
  echo "== shellinabox"
  if output=$(bash "$here/../web/run.sh" shellinabox_test "$PROGRAM" 2>&1); then
    echo "$output" | sed 's/^/  /'
    results+=("$(printf '%-11s PASS %3d s' shellinabox $((SECONDS - start)))")
  else
    echo "$output" | sed 's/^/  /'
    results+=("$(printf '%-11s FAIL %3d s  %s' shellinabox $((SECONDS - start)) "$(echo "$output" | grep -m 1 -E 'FAIL|SKIP')")")
  fi
}
try_shellinabox

echo "== results"
printf '%s\n' "${results[@]}"
printf '%s\n' "${results[@]}" | grep -q ' FAIL ' && exit 1
echo "PASS: the menu in the VGA's colours and the palette given back in xterm, st and urxvt; in 256 colours in shellinabox"
