#!/usr/bin/env bash
# The program in an 80x25 tmux pane: the menu comes up, the highlight (on one item only) follows
# the arrows, the keypad digits and the capital letters, and Escape ends the program with exit code 0, leaving the
# exit picture in the terminal.
set -euo pipefail

source "$(dirname "$0")/app_lib.sh" "$1" menu

# Waits until item $1 is highlighted and the other two are not: exactly one item is on red.
wait_for_only_highlight() {
  for ((i = 0; i < 200; i++)); do
    local others=0
    for item in 1 2 3; do
      if [ "$item" != "$1" ] && highlighted "$item"; then others=1; fi
    done
    if [ "$others" = 0 ] && highlighted "$1"; then return 0; fi
    sleep 0.05
  done
  fail "menu item $1 is not the only one highlighted"
}

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work' && TERM=xterm-256color '$prog'; echo \$? > '$work/rc'; sleep 60"
tmux -L "$sock" set -g escape-time 0 >/dev/null

wait_for "apply as an artist"
wait_for_only_highlight 1
tmux -L "$sock" send-keys Down
wait_for_only_highlight 2
tmux -L "$sock" send-keys Down
wait_for_only_highlight 3
tmux -L "$sock" send-keys Down
wait_for_only_highlight 1
tmux -L "$sock" send-keys Up
wait_for_only_highlight 3
tmux -L "$sock" send-keys 8
wait_for_only_highlight 2
tmux -L "$sock" send-keys P
wait_for_only_highlight 3
tmux -L "$sock" send-keys H p h 5
wait_for_only_highlight 2
tmux -L "$sock" send-keys 2
wait_for_only_highlight 3
tmux -L "$sock" send-keys Escape

for ((i = 0; i < 200; i++)); do
  [ -s "$work/rc" ] && break
  sleep 0.05
done
[ -s "$work/rc" ] || fail "the program did not end after Escape"
[ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), not 0"
screen=$(tmux -L "$sock" capture-pane -p)
grep -qF "upload your app to:" <<<"$screen" || fail "the exit picture is not on the screen"
grep -qF "^Quindle" <<<"$screen" || fail "the group's signature is not on the screen"
grep -qF "whq." <<<"$screen" || fail "the first upload site is not on the screen"
echo "PASS: menu keys and exit"
