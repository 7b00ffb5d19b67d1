#!/usr/bin/env bash
# A terminal made smaller than 80×25 shows a notice instead of the picture and the program waits
# behind it, keeping the keys typed meanwhile; when the terminal is large enough again the
# picture is back and those keys are applied. Ctrl-C behind the notice still ends the program,
# in either key encoding.
source "$(dirname "$0")/terminal_lib.sh" "$1"

start_program 80 25
wait_for_menu
t resize-window -t e2e -x 60 -y 20
wait_for "^60×20 now; quindle-apply needs at least 80×25" 5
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
wait_for "^100×24 now; quindle-apply needs at least 80×25" 5
# Escape behind the notice does nothing unseen: the program ends only once it can be seen.
t send-keys -t e2e Escape
sleep 1
[ -f "$STATUS" ] && fail "the program ran on behind the notice and ended unseen"
t resize-window -t e2e -x 80 -y 25
status=$(wait_status 10)
[ "$status" = 0 ] || fail "Escape ended the program with status $status"
screen | grep -q "upload your app to:" || fail "the exit picture is not shown after the wait"
expect_settings_restored

# Ctrl-C behind the notice ends the program at once, with 255, as a byte and as the kitty
# keyboard protocol sends it.
for ctrl_c in C-c $'\e[99;5u'; do
  start_program 80 25
  wait_for_menu
  t resize-window -t e2e -x 60 -y 20
  wait_for "at least 80×25" 5
  if [ "$ctrl_c" = C-c ]; then t send-keys -t e2e C-c; else t send-keys -t e2e -l "$ctrl_c"; fi
  status=$(wait_status 5)
  [ "$status" = 255 ] || fail "Ctrl-C ($ctrl_c) behind the notice ended with status $status"
  # The same settings, but for the size on the first line.
  diff <(tail -n +2 "$WORK/stty-before") <(tail -n +2 "$WORK/stty-after") >/dev/null ||
    fail "terminal settings differ after Ctrl-C behind the notice"
done
