#!/usr/bin/env bash
# Ctrl-C is Ctrl-Break: "^C" and a line end are written, the program ends with status 255, and
# the terminal is given back as it was found.
source "$(dirname "$0")/terminal_lib.sh" "$1"

start_program 80 25
wait_for_menu
t send-keys -t e2e C-c
status=$(wait_status 10)
[ "$status" = 255 ] || fail "Ctrl-C ended the program with status $status, not 255"
screen | grep -q '\^C' || fail "no ^C on the screen"
expect_settings_restored
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden after the end"
# Ctrl-S and Ctrl-Q reach the program as keys rather than stopping the output: after them, the
# menu still answers.
start_program 80 25
wait_for_menu
t send-keys -t e2e C-s
sleep 0.2
t send-keys -t e2e Down
sleep 0.5
row18=$(screen_sgr | sed -n 18p)
before_item=${row18%%apply as a coder*}
[ "$(echo "$before_item" | grep -o '48;2;[0-9;]*m' | tail -n 1)" = "48;2;170;0;0m" ] ||
  fail "after Ctrl-S the menu did not move (flow control is on)"
t send-keys -t e2e Escape
[ "$(wait_status 10)" = 0 ] || fail "Escape after Ctrl-S did not end the program"
