#!/usr/bin/env bash
# A terminal made smaller than 80×25 shows a notice instead of the picture, the program goes on
# reading keys meanwhile, and when the terminal is large enough again the picture is back,
# keys typed in between applied.
source "$(dirname "$0")/terminal_lib.sh" "$1"

start_program 80 25
wait_for_menu
t resize-window -t e2e -x 60 -y 20
wait_for "at least 80×25" 5
screen | grep -q "apply as" && fail "the picture is still drawn in a terminal of 60×20"
# Down while the notice shows: the second item becomes the highlighted one.
t send-keys -t e2e Down
sleep 0.5
t resize-window -t e2e -x 90 -y 28
wait_for "apply as a coder" 5
screen | grep -q "at least 80×25" && fail "the notice stays after the terminal grew"
row18=$(screen_sgr | sed -n 18p)
before_item=${row18%%apply as a coder*}
bg=$(echo "$before_item" | grep -o '48;2;[0-9;]*m' | tail -n 1)
[ "$bg" = "48;2;170;0;0m" ] || fail "the Down typed while small was lost (item 2 background $bg)"
# Too short but wide enough is too small as well.
t resize-window -t e2e -x 100 -y 24
wait_for "at least 80×25" 5
t resize-window -t e2e -x 80 -y 25
wait_for "apply as a coder" 5
t send-keys -t e2e Escape
status=$(wait_status 10)
[ "$status" = 0 ] || fail "Escape ended the program with status $status"
expect_settings_restored
