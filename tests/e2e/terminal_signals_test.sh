#!/usr/bin/env bash
# Signals from outside: SIGTERM, SIGINT, SIGQUIT and SIGHUP end the program with status
# 128 + the signal, and a crash signal or another one that ends a program by default (SIGUSR1,
# SIGALRM) with the signal itself, each after the terminal is given back (its settings as
# before, colours reset, cursor shown, the keypad's and cursor keys' application modes off,
# xterm's Meta setting restored, the cursor shape the terminal's own). SIGTSTP gives the
# terminal back and stops; SIGCONT takes it again, modes included, and draws the whole screen
# anew; a stopped program that is ended ends without touching the terminal, which is the
# shell's by then. A terminal that goes away ends the program at once.
source "$(dirname "$0")/e2e_lib.sh" "$1"

# The modes the program turns on: the keypad's and the cursor keys' application modes as tmux
# keeps them ("1 1" on, "0 0" off).
keypad_modes() { echo "$(pane_flag keypad_flag) $(pane_flag keypad_cursor_flag)"; }

# $2: how many of the last bytes written hold the restore sequence.
expect_restored_after() {
  local what=$1 tail=${2:-300}
  expect_settings_restored
  [ "$(pane_flag cursor_flag)" = 1 ] || fail "$what: the cursor is hidden after the end"
  [ "$(keypad_modes)" = "0 0" ] || fail "$what: keypad modes left on ($(keypad_modes))"
  for sequence in 'ESC\[0m' 'ESC\[?1036r' 'ESC\[0 q'; do
    output_tail "$tail" | grep -q "$sequence" ||
      fail "$what: no $sequence at the end: $(output_tail 80)"
  done
}

# A signal that ends the program, NAME:STATUS.
ended_by() {
  local name=${1%%:*} expected=${1##*:} pid status
  start_program 80 25
  wait_for_menu
  pid=$(program_pid)
  [ -n "$pid" ] || fail "no program process"
  [ "$(keypad_modes)" = "1 1" ] || fail "keypad modes not on while running ($(keypad_modes))"
  kill -s "$name" "$pid"
  status=$(wait_status 10)
  [ "$status" = "$expected" ] || fail "SIG$name: status $status, not $expected"
  expect_restored_after "SIG$name"
}

# Stop and continue, the program a job of a shell with job control.
stop_and_continue() {
  local pid status
  JOB_CONTROL=1 start_program 80 25
  wait_for_menu
  pid=$(program_pid)
  kill -s TSTP "$pid"
  stopped() { [ -f "$WORK/stopped" ]; }
  wait_until 5 "the shell did not see the program stop" stopped
  [ "$(process_state "$pid")" = T ] || fail "SIGTSTP did not stop the program"
  [ "$(stty -a -F "$(pane_tty)")" = "$(cat "$WORK/stty-before")" ] ||
    fail "terminal settings while stopped differ from before the start"
  [ "$(keypad_modes)" = "0 0" ] || fail "keypad modes left on while stopped ($(keypad_modes))"
  output_tail 80 | grep -q 'ESC\[0m' || fail "colours not reset on the stop"
  output_tail 80 | grep -q 'ESC\[0 q' || fail "the cursor shape not given back on the stop"
  # Something else draws over the screen meanwhile.
  printf '\033[H\033[2Jsomething else' >"$(pane_tty)"
  wait_for "something else" 5
  echo >"$WORK/resume"
  wait_for "apply as an artist" 5
  screen | grep -q "something else" && fail "the screen was not drawn anew on continuing"
  stty -a -F "$(pane_tty)" | grep -q -- "-icanon" || fail "raw mode not taken back on continuing"
  [ "$(keypad_modes)" = "1 1" ] || fail "keypad modes not on again on continuing ($(keypad_modes))"
  keys Down
  wait_for_highlight 2
  keys Escape
  status=$(wait_status 10)
  [ "$status" = 0 ] || fail "after a stop, Escape ended the program with status $status"
  expect_restored_after "stop and continue"
}

# Stopped under an interactive shell, then ended as `kill %1` ends a job (SIGTERM, then
# SIGCONT): the terminal went back to the shell at the stop and is the shell's now, so the
# program ends at once instead of stopping again (SIGTTOU) on its way out.
stopped_then_ended() {
  local pid state
  new_server e2e 80 25 "env TERM=tmux-256color bash --norc --noprofile -i"
  keys "$PROGRAM" Enter
  wait_for_menu
  pid=$(program_pid)
  kill -s TSTP "$pid"
  in_state() { [ "$(process_state "$pid" 2>/dev/null)" = "$1" ]; }
  wait_until 5 "SIGTSTP did not stop the program" in_state T
  kill -s TERM "$pid"
  kill -s CONT "$pid"
  gone() {
    state=$(process_state "$pid" 2>/dev/null)
    [ -z "$state" ] || [ "$state" = Z ]
  }
  within 2 gone || { kill -KILL "$pid"; fail "stopped, then ended, the program is still there (state $state)"; }
}

# The terminal goes away: the pane is killed under the program.
hung_up() {
  local pid status
  PRELUDE="trap '' HUP" start_program 80 25
  wait_for_menu
  pid=$(program_pid)
  t kill-pane -t e2e
  running() { kill -0 "$pid" 2>/dev/null; }
  stopped() { ! kill -0 "$pid" 2>/dev/null; }
  within 2 stopped || { kill -KILL "$pid"; fail "the program goes on without its terminal"; }
  wait_until 5 "the program's status was never written" ended
  status=$(cat "$STATUS" 2>/dev/null)
  [ "$status" = 129 ] || fail "without its terminal the program ended with status '$status'"
}

each_at_once "ended_by TERM:143" "ended_by INT:130" "ended_by QUIT:131" "ended_by HUP:129" \
  "ended_by SEGV:139" "ended_by ABRT:134" "ended_by USR1:138" "ended_by ALRM:142" \
  stop_and_continue stopped_then_ended hung_up
