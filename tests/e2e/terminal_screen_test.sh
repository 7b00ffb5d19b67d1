#!/usr/bin/env bash
# The program in GNU screen as it comes (TERM=screen inside, TERM=xterm outside: 8 colours, to
# which screen brings 256-colour codes down), in a tmux pane: it draws in the 16 colours, which
# screen passes on, so the menu stays readable: the highlighted item light red on red, the other
# items light red, the logo's brown not red, and in a form the prompt red and the typed text
# light red.
source "$(dirname "$0")/e2e_lib.sh" "$1"
command -v screen >/dev/null || { echo "GNU screen is not installed"; exit 77; }

# A hang-up ends screen with the program (no session is left detached); no start-up message.
printf 'autodetach off\nstartup_message off\n' >"$WORK/screenrc"
REAL_PROGRAM=$PROGRAM
PROGRAM=$WORK/in-screen.sh
printf '#!/bin/sh\nTERM=xterm exec screen -c %s %s\n' "$WORK/screenrc" "$REAL_PROGRAM" >"$PROGRAM"
chmod +x "$PROGRAM"
export SCREENDIR=$WORK/screen-sockets
mkdir -m 700 "$SCREENDIR"

start_program 80 25
wait_for_menu

# The colour codes in force where TEXT starts on ROW: the last foreground and background set.
colours_before() {
  local row=$1 text=$2 line
  line=$(screen_sgr | sed -n "${row}p")
  line=${line%%"$text"*}
  local fg bg
  fg=$(echo "$line" | grep -oE '\[(3|9)[0-7]m' | tail -n 1)
  bg=$(echo "$line" | grep -oE '\[(4|10)[0-7]m' | tail -n 1)
  echo "${fg:1:2} ${bg:1:2}"
}

[ "$(colours_before 17 "apply as an artist")" = "91 41" ] ||
  fail "the highlighted item is not light red on red: $(colours_before 17 "apply as an artist")"
[ "$(colours_before 18 "apply as a coder" | cut -d' ' -f1)" = 91 ] ||
  fail "the second item is not light red: $(colours_before 18 "apply as a coder")"
screen_sgr | grep -q '\[43m' || fail "no brown (the terminal's colour 3) behind the logo"
screen_sgr | grep -qE '38;[25];' && fail "colour codes beyond the 16 reached the terminal"

keys Enter
wait_for "handle"
text "pg"
wait_for "handle - pg"
[ "$(colours_before 23 "handle" | cut -d' ' -f1)" = 31 ] ||
  fail "the prompt is not red: $(colours_before 23 "handle")"
[ "$(colours_before 23 "pg" | cut -d' ' -f1)" = 91 ] ||
  fail "the typed text is not light red: $(colours_before 23 "pg")"

keys C-c
wait_status 10 >/dev/null
echo PASS
