#!/usr/bin/env bash
# Ctrl-C is Ctrl-Break: "^C" and a line end are written, the program ends with status 255, and
# the terminal is given back as it was found; what the shell prints next comes on the line right
# below the "^C", with no empty line between, and the rows from there down are the terminal's. Ctrl-S and Ctrl-Q reach the program as keys rather
# than stopping the output: after them, the menu still answers.
source "$(dirname "$0")/e2e_lib.sh" "$1"

ctrl_c() {
  local status
  local after_break
  AFTER="echo shell line" start_program 80 25
  wait_for_menu
  keys C-c
  status=$(wait_status 10)
  [ "$status" = 255 ] || fail "Ctrl-C ended the program with status $status, not 255"
  screen | grep -q '\^C' || fail "no ^C on the screen"
  after_break=$(screen | grep -n '\^C' | tail -n 1 | cut -d: -f1)
  [[ "$(row $((after_break + 1)))" == "shell line"* ]] ||
    fail "the shell's next line is not right below the ^C: '$(row $((after_break + 1)))'"
  # From the shell's line down the rows are the terminal's own again: the picture's are gone.
  [ -z "$(screen | sed -n "$((after_break + 2)),\$p" | tr -d ' \n')" ] ||
    fail "the picture's rows are left below the shell's line"
  expect_settings_restored
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden after the end"
}

ctrl_s() {
  start_program 80 25
  wait_for_menu
  keys C-s
  keys Down
  wait_until 5 "after Ctrl-S the menu did not move (flow control is on)" highlighted 2
  keys Escape
  [ "$(wait_status 10)" = 0 ] || fail "Escape after Ctrl-S did not end the program"
}

each_at_once ctrl_c ctrl_s
