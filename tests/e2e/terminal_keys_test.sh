#!/usr/bin/env bash
# The key-code mode, `--keys`, in tmux: each key typed shows a line with its bytes and the DOS
# key they are read as; Escape twice in a row ends it with 0, and so does Ctrl-C; a SIGTERM from
# outside ends it with 143. Every way out gives the terminal back as it was found: its settings,
# the cursor, the keypad's modes and bracketed paste off.
source "$(dirname "$0")/e2e_lib.sh" "$1"

restored() {
  expect_settings_restored
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "$1: the cursor is hidden after the end"
  [ "$(pane_flag keypad_flag) $(pane_flag keypad_cursor_flag)" = "0 0" ] ||
    fail "$1: the keypad's modes are still on after the end"
  [ "$(t display -p -t e2e '#{bracketed_paste}' 2>/dev/null || echo 0)" != 1 ] ||
    fail "$1: bracketed paste is still on after the end"
}

# The line of a key, its runs of spaces made one.
line_for() { screen | tr -s ' ' | grep -F -x -q -- "$1"; }
wait_line() { wait_until 5 "no line \"$1\"" line_for "$1"; }

keys_typed() {
  PROGRAM_ARGS=--keys start_program 80 25
  wait_for "bytes (hex)"
  keys a
  wait_line "61 a 97 -"
  # tmux sends the cursor keys in their application-mode form: the program turned it on.
  keys Up
  wait_line "1b 4f 41 Up 0 72"
  keys C-Left
  wait_line "1b 5b 31 3b 35 44 Ctrl-Left 0 115"
  keys F5
  wait_line "1b 5b 31 35 7e F5 0 63"
  keys M-x
  wait_line "1b 78 Alt-X 0 45"
  keys Enter
  wait_line "0d Enter / Ctrl-M 13 -"
  text "é"
  wait_line "c3 a9 é 130 -"
  # Escape, a key, Escape: not twice in a row.
  keys Escape
  sleep 0.2
  keys b
  wait_line "62 b 98 -"
  keys Escape
  sleep 0.2
  ended && fail "Escape, b, Escape ended the key-code mode"
  keys Escape
  [ "$(wait_status 5)" = 0 ] || fail "Escape twice did not end the key-code mode with 0"
  [ "$(screen | grep -c -F 'Escape / Ctrl-[')" = 3 ] || fail "the three Escapes are not shown"
  restored "after Escape twice"
}

ctrl_c() {
  PROGRAM_ARGS=--keys start_program 80 25
  wait_for "bytes (hex)"
  keys C-c
  [ "$(wait_status 5)" = 0 ] || fail "Ctrl-C did not end the key-code mode with 0"
  wait_line "03 Ctrl-C: the break - -"
  restored "after Ctrl-C"
}

terminated() {
  PROGRAM_ARGS=--keys start_program 80 25
  wait_for "bytes (hex)"
  kill -TERM "$(program_pid)"
  [ "$(wait_status 5)" = 143 ] || fail "SIGTERM did not end the key-code mode with 143"
  restored "after SIGTERM"
}

mistakes() {
  local status
  "$PROGRAM" --keys --inbox "$WORK" 2>"$WORK/mistake" </dev/null && fail "--keys --inbox was taken"
  status=$?
  [ "$status" = 2 ] || fail "--keys --inbox ended with $status, not 2"
  grep -q "takes only --cp437" "$WORK/mistake" || fail "--keys --inbox: $(cat "$WORK/mistake")"
  "$PROGRAM" --keys </dev/null >/dev/null 2>"$WORK/mistake" && fail "--keys ran without a terminal"
  grep -q "needs a terminal" "$WORK/mistake" || fail "--keys without a terminal: $(cat "$WORK/mistake")"
}

each_at_once keys_typed ctrl_c terminated mistakes
