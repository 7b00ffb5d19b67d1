#!/usr/bin/env bash
# An Escape typed while the shell is still starting the program arrives just in front of the
# terminal's answers to the program's start-up queries. It is the Escape key all the same: it
# acts on the menu as if typed there, and ends the program with status 0.
source "$(dirname "$0")/e2e_lib.sh" "$1"

HOLD=1 start_program 80 25
keys Escape
# The terminal echoes it: it waits in its input for the program.
wait_for "^["
release_program
status=$(wait_status 20)
[ "$status" = 0 ] || fail "the Escape typed ahead did not end the program from the menu ($status)"
screen | grep -q "upload your app to:" || fail "the exit picture is not shown"
expect_settings_restored
