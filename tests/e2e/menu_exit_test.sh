#!/usr/bin/env bash
# The program in an 80x25 tmux pane: the menu comes up, the highlight (on one item only) follows
# the arrows, the keypad digits and the capital letters, and Escape ends the program with exit code 0, leaving the
# exit picture in the terminal.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh" "$1"

# Item $1 is highlighted and the other two are not: exactly one item is on red.
only_highlight() {
  local item
  for item in 1 2 3; do
    if [ "$item" != "$1" ] && highlighted "$item"; then return 1; fi
  done
  highlighted "$1"
}
wait_for_only_highlight() { wait_until 10 "menu item $1 is not the only one highlighted" only_highlight "$1"; }

PANE_TERM=xterm-256color PANE_COLORTERM= start_program

wait_for "apply as an artist"
wait_for_only_highlight 1
keys Down
wait_for_only_highlight 2
keys Down
wait_for_only_highlight 3
keys Down
wait_for_only_highlight 1
keys Up
wait_for_only_highlight 3
keys 8
wait_for_only_highlight 2
keys P
wait_for_only_highlight 3
keys H p h 5
wait_for_only_highlight 2
keys 2
wait_for_only_highlight 3
keys Escape

status=$(wait_status 10)
[ "$status" = 0 ] || fail "exit code $status, not 0"
screen=$(screen)
grep -qF "upload your app to:" <<<"$screen" || fail "the exit picture is not on the screen"
grep -qF "^Quindle" <<<"$screen" || fail "the group's signature is not on the screen"
grep -qF "whq." <<<"$screen" || fail "the first upload site is not on the screen"
echo "PASS: menu keys and exit"
