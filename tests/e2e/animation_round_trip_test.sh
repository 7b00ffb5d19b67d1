#!/usr/bin/env bash
# An artist and a distro application through both animations in an 80x25 tmux pane. The items
# are seen sliding off along row 19 and coming back; the keys typed while the selection animation
# runs land in the form's first field, a key typed during the return animation is the menu's
# first key, and after each return the screen reads as the menu did before, the window clean.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh" "$1"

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

# The screen reads as the menu did before the first application.
reads_as_menu() { [ "$(screen)" = "$menu_text" ]; }

# The program in this run's own directory, up to its menu, whose text is kept in $menu_text.
begin() {
  cd "$WORK"
  start_program
  wait_for_menu
  menu_text=$(settled_screen)
}

# Escape leaves the program with exit code 0.
leave() {
  keys Escape
  status=$(wait_status 10)
  [ "$status" = 0 ] || fail "exit code $status after Escape"
}

artist() {
  local columns moved c r
  begin
  # The artist: Enter, and the handle typed at once, while the items slide off.
  keys Enter
  text "ghost"
  row 23 | grep -qF "handle -" && fail "the form had begun before the keys were typed"
  columns=$(watch_lane_until "handle - ghost")
  echo "selection: the item words seen from columns$columns"
  # The words of the items are seen far right of where they stood (column 33 or 34).
  moved=""
  for c in $columns; do [ "$c" -ge 57 ] && moved=1; done
  [ -n "$moved" ] || fail "no item was seen moving along row 19 (columns:$columns)"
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
  keys Space
  keys 2
  columns=$(watch_lane_until "apply for a distro")
  echo "return: the item words seen from columns$columns"
  moved=""
  for c in $columns; do [ "$c" -ge 59 ] && moved=1; done
  [ -n "$moved" ] || fail "no item was seen coming in from the right (columns:$columns)"
  wait_for_highlight 2
  wait_until 5 "the menu does not read as before the artist application" reads_as_menu
  expect_clean_window
  [ -f gh-art.app ] || fail "no gh-art.app"
  leave
}

distro() {
  begin
  # The distro: to item 3, Enter and the bbs name typed ahead.
  keys Up
  wait_for_highlight 3
  keys Enter
  text "the void"
  row 23 | grep -qF "bbs name -" && fail "the form had begun before the keys were typed"
  watch_lane_until "bbs name - the void" >/dev/null
  [ "$(row_from 23 25)" = "bbs name - the void" ] || fail "the first field: [$(row_from 23 25)]"
  [ -z "$(row_from 19 25)" ] || fail "row 19 after the selection animation: [$(row_from 19 25)]"
  fields "" "" "" "" "" ""
  wait_for "why do you want to join quindle?"
  fields "a line that fills the whole field: 37" "" "x" ""
  wait_for "app saved as distro.app"
  keys Space
  watch_lane_until "apply for a distro" >/dev/null
  wait_for_highlight 3
  wait_until 5 "the menu does not read as before the distro application" reads_as_menu
  expect_clean_window
  leave
}

each_at_once artist distro
echo "PASS"
