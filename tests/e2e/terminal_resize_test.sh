#!/usr/bin/env bash
# A terminal made smaller than 80×25 shows a notice instead of the picture and the program waits
# behind it, keeping the keys typed meanwhile; when the terminal is large enough again the
# picture is back and those keys are applied. Ctrl-C behind the notice still ends the program,
# in either key encoding.
source "$(dirname "$0")/e2e_lib.sh" "$1"

notice_and_back() {
  local pid before status
  start_program 80 25
  wait_for_menu
  t resize-window -t e2e -x 60 -y 20
  wait_for_match "^60×20 now; quindle-apply needs at least 80×25" 5
  screen | grep -q "apply as" && fail "the picture is still drawn in a terminal of 60×20"
  # Down while the notice shows, taken by the program: the second item becomes the highlighted one.
  pid=$(program_pid)
  before=$(read_bytes "$pid")
  keys Down
  wait_read "$pid" "$before" 3
  t resize-window -t e2e -x 90 -y 28
  wait_for "apply as a coder" 5
  screen | grep -q "at least 80×25" && fail "the notice stays after the terminal grew"
  wait_until 5 "the Down typed while small was lost (item 2 is not on the highlight's red)" \
    highlighted 2
  # Too short but wide enough is too small as well.
  t resize-window -t e2e -x 100 -y 24
  wait_for_match "^100×24 now; quindle-apply needs at least 80×25" 5
  # Escape behind the notice does nothing unseen: the program ends only once it can be seen. Once
  # it has read the key, it has a few times its wait for a lone ESC's sequence to end to act on it.
  before=$(read_bytes "$pid")
  keys Escape
  wait_read "$pid" "$before" 1
  sleep 0.3
  [ -f "$STATUS" ] && fail "the program ran on behind the notice and ended unseen"
  t resize-window -t e2e -x 80 -y 25
  status=$(wait_status 10)
  [ "$status" = 0 ] || fail "Escape ended the program with status $status"
  screen | grep -q "upload your app to:" || fail "the exit picture is not shown after the wait"
  expect_settings_restored
}

# Ctrl-C behind the notice ends the program at once, with 255, as a byte (C-c) and as the kitty
# keyboard protocol sends it (kitty).
ctrl_c_behind_the_notice() {
  local status
  start_program 80 25
  wait_for_menu
  t resize-window -t e2e -x 60 -y 20
  wait_for "at least 80×25" 5
  if [ "$1" = C-c ]; then keys C-c; else text $'\e[99;5u'; fi
  status=$(wait_status 5)
  [ "$status" = 255 ] || fail "Ctrl-C ($1) behind the notice ended with status $status"
  # The same settings, but for the size on the first line.
  diff <(tail -n +2 "$WORK/stty-before") <(tail -n +2 "$WORK/stty-after") >/dev/null ||
    fail "terminal settings differ after Ctrl-C behind the notice"
}
each_at_once notice_and_back "ctrl_c_behind_the_notice C-c" "ctrl_c_behind_the_notice kitty"
