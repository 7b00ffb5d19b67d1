#!/usr/bin/env bash
# Leaving from the menu ends the exit picture's last line as DOS's shell did before its prompt:
# the cursor is at column 1 of row 23, and what the shell prints next starts there, below the
# credits on row 22, which stay whole. The same in a terminal taller than the picture. When the
# idle time ends the session on the menu, the shell's next line comes below the picture, which
# stays whole, not inside it where the cursor was.
source "$(dirname "$0")/e2e_lib.sh" "$1"

# Escape in a terminal of 80 columns and $1 rows.
leave_with_rows() {
  local rows=$1 status row22 row23
  AFTER="echo shell line" start_program 80 "$rows"
  wait_for_menu
  keys Escape
  status=$(wait_status 10)
  [ "$status" = 0 ] || fail "Escape ended the program with status $status ($rows rows)"
  row22=$(row 22)
  row23=$(row 23)
  [[ "$row22" == "quindle-apply 1995 by tessel/quindle"* ]] ||
    fail "the credits on row 22 are not whole ($rows rows): '$row22'"
  [ "$row23" = "shell line" ] || fail "the shell's next line is not row 23 ($rows rows): '$row23'"
  expect_settings_restored
}

# The idle timeout in a terminal of 80 columns and $1 rows.
idle_with_rows() {
  local rows=$1 status below
  PROGRAM_ARGS="--idle-timeout 2" AFTER="echo shell line" start_program 80 "$rows"
  wait_for_menu
  keys Down # the idle time from here
  status=$(wait_status 10)
  [ "$status" = 124 ] || fail "the idle timeout ended the program with status $status ($rows rows)"
  # In 25 rows the line below the picture scrolls it up by one, and the shell's own line end
  # once more.
  below=$((rows == 25 ? 24 : 26))
  [ "$(screen | sed -n "${below}p")" = "shell line" ] ||
    fail "the shell's next line is not row $below, below the picture ($rows rows)"
  [ "$(screen | grep -c "apply as a")" = 2 ] && screen | grep -q "apply for a distro" ||
    fail "the menu's items are not whole after the idle timeout ($rows rows)"
  expect_settings_restored
}

each_at_once "leave_with_rows 25" "leave_with_rows 30" "idle_with_rows 25" "idle_with_rows 30"
