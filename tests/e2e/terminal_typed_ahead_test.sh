#!/usr/bin/env bash
# Keys typed while the shell is still starting the program, before the terminal is in raw mode,
# are kept in order; the Enter among them is Enter although the terminal's line settings turned
# it into a line feed: it picks the first item, and the letters after it land in the field.
source "$(dirname "$0")/terminal_lib.sh" "$1"

PRELUDE="sleep 1" start_program 80 25
sleep 0.3
t send-keys -t e2e Enter
t send-keys -t e2e -l "zed"
wait_for "handle - zed" 15
t send-keys -t e2e C-c
[ "$(wait_status 10)" = 255 ] || fail "Ctrl-C in the field did not end the program with 255"
expect_settings_restored
