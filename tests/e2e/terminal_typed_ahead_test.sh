#!/usr/bin/env bash
# Keys typed while the shell is still starting the program, before the terminal is in raw mode,
# are kept in order; the Enter among them is Enter although the terminal's line settings turned
# it into a line feed: it picks the first item, and the letters after it land in the field.
source "$(dirname "$0")/e2e_lib.sh" "$1"

HOLD=1 start_program 80 25
keys Enter
text "zed"
# The terminal echoes them: they wait in its input for the program.
wait_for "zed"
release_program
wait_for "handle - zed" 15
keys C-c
[ "$(wait_status 10)" = 255 ] || fail "Ctrl-C in the field did not end the program with 255"
expect_settings_restored
