#!/usr/bin/env bash
# A whole artist, coder and distro application typed through in an 80x25 tmux pane, each in a
# program of its own, all three at once: each saved file compared byte for byte with the CP437
# bytes it must hold, the menu back after it with the item highlighted, and Escape then ends the
# program with exit code 0. The coder form is left with the Down arrow, whose scan code the menu
# then takes as its first key, so the distro item is highlighted after it.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh" "$1"

# The file's bytes: CP437 frame characters, every line ended by 13, 10.
top=$'\xda\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4'
bottom=$'\xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4'
v=$'\xb3'
e_acute=$'\x82'
lines() { printf '%s\r\n' "$@"; }

check_file() {
  [ -f "$1" ] || fail "no file $1 (files: $(ls -A))"
  cmp "$2" "$1" || fail "$1 differs from what was expected"
}

# The program in this run's own directory, up to its menu.
begin() {
  cd "$WORK"
  start_program
  wait_for_menu
}

# Escape leaves the program with exit code 0.
leave() {
  local status
  keys Escape
  status=$(wait_status 10)
  [ "$status" = 0 ] || fail "exit code $status after Escape"
}

artist() {
  begin
  # The artist form, with an answer above 127.
  keys Enter
  wait_for "handle -"
  fields "pixel ghost" "ann lee" "17" "01-02-79" "pg" "555-0101" "555-0102" "3" "12" "ansi é ascii"
  wait_for "why do you want to join quindle?"
  fields "i draw" "a lot" "" "please"
  wait_for "app saved as pg-art.app"
  lines "${top}quindle! artist app" \
    "$v handle ........... pixel ghost" \
    "$v real name ........ ann lee" \
    "$v age .............. 17" \
    "$v date of birth .... 01-02-79" \
    "$v 2-letter abbr .... pg" \
    "$v home phone # ..... 555-0101" \
    "$v data phone # ..... 555-0102" \
    "$v years bbs'ing .... 3" \
    "$v years drawing .... 12" \
    "$v kinds of work .... ansi ${e_acute} ascii" \
    "$v why do you want to join quindle?:" \
    "$v -i draw" "$v -a lot" "$v -" "$v -please" \
    "${bottom}quindle! artist app" >artist.expected
  check_file pg-art.app artist.expected
  keys Space
  wait_for "apply as a coder"
  wait_for_highlight 1
  leave
}

coder() {
  begin
  # The coder form: a letter in the age is refused, a '/' in the abbreviation becomes '_' in the
  # name, and the Down arrow ends it.
  keys Down
  wait_for_highlight 2
  keys Enter
  wait_for "handle -"
  fields "nul" "bo" "2x5" "1/1/80" "n/" "" "" "9" "7" "asm, c"
  wait_for "why do you want to join quindle?"
  fields "code" "" "" ""
  wait_for "app saved as n_-coder.app"
  lines "${top}quindle! coder app" \
    "$v handle ........... nul" \
    "$v real name ........ bo" \
    "$v age .............. 25" \
    "$v date of birth .... 1/1/80" \
    "$v 2-letter abbr .... n/" \
    "$v home phone # ..... " \
    "$v data phone # ..... " \
    "$v years bbs'ing .... 9" \
    "$v years coding ..... 7" \
    "$v languages ........ asm, c" \
    "$v why do you want to join quindle?:" \
    "$v -code" "$v -" "$v -" "$v -" \
    "${bottom}quindle! coder app" >coder.expected
  check_file n_-coder.app coder.expected
  [ ! -e n ] || fail "the abbreviation reached a directory n"
  keys Down
  wait_for "apply as a coder"
  wait_for_highlight 3
  leave
}

distro() {
  begin
  keys Up
  wait_for_highlight 3
  # The distro form, over an older distro.app that it replaces.
  printf 'an older application, longer than the new one will be %0300d\r\n' 0 >distro.app
  keys Enter
  wait_for "bbs name -"
  fields "the dark side" "darth" "anakin" "45" "555-0199" "555-0200"
  wait_for "why do you want to join quindle?"
  fields "carry us" "" "" "ok"
  wait_for "app saved as distro.app"
  lines "${top}quindle! distro app" \
    "$v bbs name ............. the dark side" \
    "$v sysop ................ darth" \
    "$v sysop's real name .... anakin" \
    "$v age of sysop ......... 45" \
    "$v sysop's home # ....... 555-0199" \
    "$v bbs phone # .......... 555-0200" \
    "$v why do you want to join quindle?:" \
    "$v -carry us" "$v -" "$v -" "$v -ok" \
    "${bottom}quindle! distro app" >distro.expected
  check_file distro.app distro.expected
  keys Space
  wait_for "apply for a distro"
  wait_for_highlight 3
  leave
}

each_at_once artist coder distro
echo "PASS"
