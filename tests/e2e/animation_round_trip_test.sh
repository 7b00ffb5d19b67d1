#!/usr/bin/env bash
# An artist and a distro application through both animations in an 80x25 tmux pane. The items
# are seen sliding off along row 19 and coming back; the keys typed while the selection animation
# runs land in the form's first field, a key typed during the return animation is the menu's
# first key, and after each return the screen reads as the menu did before, the window clean.
set -euo pipefail

source "$(dirname "$0")/app_lib.sh" "$1" anim
cd "$work"

# Row $1 (1 to 25) as text, trailing blanks trimmed.
row() { tmux -L "$sock" capture-pane -p -S $(($1 - 1)) -E $(($1 - 1)); }
# Columns $2 to 80 of row $1.
row_from() {
  local line
  line=$(row "$1")
  printf '%s' "${line:$(($2 - 1))}"
}

# Samples row 19 until the pane shows $1, and prints each distinct column at which a word of a
# menu item ("apply" or a cut-off start of it) begins, in the order first seen.
watch_lane_until() {
  local seen="" line rest column
  for ((i = 0; i < 600; i++)); do
    line=$(row 19)
    rest=${line:30}
    if [[ $rest =~ ^(\ *)a(p|$) ]]; then
      column=$((31 + ${#BASH_REMATCH[1]}))
      [[ " $seen " == *" $column "* ]] || seen="$seen $column"
    fi
    screen | grep -qF -- "$1" && {
      echo "$seen"
      return 0
    }
    sleep 0.005
  done
  fail "no \"$1\" on the screen"
}

# Rows 17 to 23 between columns 25 and 62 hold the items and blanks only, as on the menu.
expect_clean_window() {
  for r in 17 18 20 21 22 23; do
    local text
    text=$(row_from "$r" 25)
    text=$(printf '%s' "${text:0:38}" | sed 's/ *$//')
    case $r in
      17) [ "$text" = "        apply as an artist" ] || fail "row 17 of the window: [$text]" ;;
      18) [ "$text" = "         apply as a coder" ] || fail "row 18 of the window: [$text]" ;;
      *) [ -z "${text// /}" ] || fail "row $r of the window: [$text]" ;;
    esac
  done
  [ "$(row_from 19 25)" = "        apply for a distro" ] || fail "row 19: [$(row_from 19 25)]"
}

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work' && TERM=tmux-256color COLORTERM=truecolor '$prog'; echo \$? > '$work/rc'; sleep 600"
tmux -L "$sock" set -g escape-time 0 >/dev/null
wait_for "apply as an artist"
wait_for_highlight 1
sleep 0.5
menu_text=$(screen)

# The artist: Enter, and the handle typed at once, while the items slide off.
tmux -L "$sock" send-keys Enter
tmux -L "$sock" send-keys -l "ghost"
row 23 | grep -qF "handle -" && fail "the form had begun before the keys were typed"
columns=$(watch_lane_until "handle - ghost")
echo "selection: the item words seen from columns$columns"
# The words of the items are seen far right of where they stood (column 33 or 34).
for c in $columns; do [ "$c" -ge 57 ] && moved=1; done
[ -n "${moved:-}" ] || fail "no item was seen moving along row 19 (columns:$columns)"
[ "$(row_from 23 25)" = "handle - ghost" ] || fail "the first field: [$(row_from 23 25)]"
[ -z "$(row_from 19 25)" ] || fail "row 19 after the selection animation: [$(row_from 19 25)]"
for r in 17 18; do
  [ -z "$(row_from $r 25 | cut -c1-38 | tr -d ' ')" ] || fail "row $r not cleared"
done

fields "" "" "" "" "gh" "" "" "" "" ""
wait_for "why do you want to join quindle?"
fields "i draw" "with a mouse" "" "please"
wait_for "app saved as gh-art.app"

# The key that ends the form, then the digit 2 at once: the menu reads it after the return.
tmux -L "$sock" send-keys Space
tmux -L "$sock" send-keys 2
columns=$(watch_lane_until "apply for a distro")
echo "return: the item words seen from columns$columns"
moved=""
for c in $columns; do [ "$c" -ge 59 ] && moved=1; done
[ -n "$moved" ] || fail "no item was seen coming in from the right (columns:$columns)"
wait_for_highlight 2
sleep 0.3
[ "$(screen)" = "$menu_text" ] || fail "the menu does not read as before the artist application"
expect_clean_window
[ -f gh-art.app ] || fail "no gh-art.app"

# The distro: down to item 3, Enter and the bbs name typed ahead.
tmux -L "$sock" send-keys Down
wait_for_highlight 3
sleep 0.2
tmux -L "$sock" send-keys Enter
tmux -L "$sock" send-keys -l "the void"
row 23 | grep -qF "bbs name -" && fail "the form had begun before the keys were typed"
watch_lane_until "bbs name - the void" >/dev/null
[ "$(row_from 23 25)" = "bbs name - the void" ] || fail "the first field: [$(row_from 23 25)]"
[ -z "$(row_from 19 25)" ] || fail "row 19 after the selection animation: [$(row_from 19 25)]"
fields "" "" "" "" "" ""
wait_for "why do you want to join quindle?"
fields "a line that fills the whole field: 37" "" "x" ""
wait_for "app saved as distro.app"
tmux -L "$sock" send-keys Space
watch_lane_until "apply for a distro" >/dev/null
wait_for_highlight 3
sleep 0.3
[ "$(screen)" = "$menu_text" ] || fail "the menu does not read as before the distro application"
expect_clean_window

tmux -L "$sock" send-keys Escape
for ((i = 0; i < 200; i++)); do
  [ -s rc ] && break
  sleep 0.05
done
[ "$(cat rc 2>/dev/null)" = 0 ] || fail "exit code $(cat rc 2>/dev/null) after Escape"
echo "PASS"
