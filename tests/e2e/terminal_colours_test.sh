#!/usr/bin/env bash
# The program in a terminal larger than 80×25: the title fades in (the colours on the screen go
# through many values before they settle), the picture stands at the top left in the right RGB
# values, the normal screen buffer is used, and Escape ends the program with status 0, leaving
# the picture, the colours reset and the terminal settings as they were.
source "$(dirname "$0")/e2e_lib.sh" "$1"

start_program 100 30
# Every distinct foreground colour seen while the title fades in.
seen="$WORK/colours-seen"
: >"$seen"
fading() {
  screen_sgr | grep -o '38;2;[0-9]*;[0-9]*;[0-9]*' >>"$seen"
  menu_up
}
wait_until 15 "the menu did not come up" fading
settled=$(screen_sgr | grep -o '38;2;[0-9]*;[0-9]*;[0-9]*' | sort -u | wc -l)
during=$(sort -u "$seen" | wc -l)
[ "$during" -gt "$settled" ] ||
  fail "no fade seen: $during colours during the start, $settled in the settled picture"

[ "$(pane_flag alternate_on)" = 0 ] || fail "the alternate screen is in use"

# The first item, highlighted: light red (FF5555) on red (AA0000), at column 31 of row 17; the
# picture's top left is the pane's top left.
row17=$(screen_sgr | sed -n 17p)
before_item=${row17%%apply as an artist*}
fg=$(echo "$before_item" | grep -o '38;2;[0-9;]*m' | tail -n 1)
bg=$(echo "$before_item" | grep -o '48;2;[0-9;]*m' | tail -n 1)
[ "$fg $bg" = "38;2;255;85;85m 48;2;170;0;0m" ] ||
  fail "the highlighted item is not light red on red but $fg $bg"
text17=$(screen | sed -n 17p)
before_item=${text17%%apply as an artist*}
[ ${#before_item} = 32 ] || fail "the first item starts at column $((${#before_item} + 1)), not 33"
# Nothing is drawn right of column 80 or below row 25.
[ -z "$(screen | while IFS= read -r line; do echo "${line:80}"; done | tr -d ' \n')" ] ||
  fail "something drawn right of column 80"
[ -z "$(screen | sed -n '26,$p' | tr -d ' \n')" ] || fail "something drawn below row 25"

keys Escape
status=$(wait_status 10)
[ "$status" = 0 ] || fail "Escape ended the program with status $status"
expect_settings_restored
[ "$(pane_flag cursor_flag)" = 1 ] || fail "the cursor is hidden after the end"
# The exit picture stays, and the line the console left the cursor on (row 22, the credits) has
# ended: the cursor is at column 1 of row 23.
[ -n "$(screen | sed -n '1,21p' | tr -d ' \n')" ] || fail "the exit picture is gone"
[ "$(pane_flag cursor_y)" = 22 ] || fail "the cursor is on row $(($(pane_flag cursor_y) + 1))"
[ "$(pane_flag cursor_x)" = 0 ] || fail "the cursor is in column $(($(pane_flag cursor_x) + 1))"
