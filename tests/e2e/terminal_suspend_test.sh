#!/usr/bin/env bash
# Ctrl-Z, typed in an interactive bash with job control that started the program: the program
# stops as SIGTSTP stops it (with its whole job, as under `make run`), the shell's notice and
# prompt come back on a terminal with its settings as before, and `fg` draws the menu again,
# which then answers. Where no shell can bring the program back (in inbox mode; the program run
# by the terminal itself, as under sshd) Ctrl-Z does nothing and the keys after it reach the menu.
source "$(dirname "$0")/e2e_lib.sh" "$1"

prompt_back() { [[ "$(screen | grep -v '^$' | tail -n 1)" == "prompt\$"* ]]; }
# Runs a shell command line in the pane's bash and waits for the prompt after it.
run_in_shell() {
  text "$1"
  keys Enter
  wait_until 10 "no prompt after '$1'" prompt_back
}

# COMMAND, typed in the pane's bash, starts the program as a job of its own.
in_bash_running() {
  new_server e2e 80 25 "env -u COLORTERM TERM=tmux-256color PS1='prompt\$ ' bash --norc --noprofile -i"
  t set -g window-size manual
  wait_until 10 "no prompt from bash" prompt_back
  run_in_shell "stty -a >'$WORK/stty-before'"
  text "$1"
  keys Enter
  wait_for_menu
  keys C-z
  wait_for "Stopped" 10
  wait_until 10 "no prompt after the stop" prompt_back
  run_in_shell "stty -a >'$WORK/stty-after'"
  expect_settings_restored
  text "fg"
  keys Enter
  wait_until 10 "fg did not draw the menu again" menu_up
  shows "Stopped" && fail "the menu is not drawn whole after fg"
  keys Down
  wait_for_highlight 2
  keys Escape
  wait_until 10 "no prompt after the end" prompt_back
  run_in_shell "echo status \$?"
  shows "status 0" || fail "the program did not end with status 0 after fg and Escape"
}

in_bash() { in_bash_running "'$PROGRAM'"; }
# As under `make run`: the program's parent is in the same job, and stops with it, or the shell
# would wait on it for ever.
in_a_job() { in_bash_running "sh -c '\"$PROGRAM\"; true'"; }

# Ctrl-Z, then Down: the highlight moves, so the program went on reading.
ignored() {
  keys C-z Down
  wait_for_highlight 2
  [ -z "$(ls "$WORK/stopped" 2>/dev/null)" ] || fail "the program stopped"
  keys Escape
  [ "$(wait_status 10)" = 0 ] || fail "Escape did not end the program"
}

in_inbox() {
  mkdir "$WORK/inbox"
  JOB_CONTROL=1 PROGRAM_ARGS="--inbox $WORK/inbox" start_program 80 25
  wait_for_menu
  ignored
}

without_shell() {
  # The pane's command is the program's shell line, which bash runs without job control.
  start_program 80 25
  wait_for_menu
  ignored
}

each_at_once in_bash in_a_job in_inbox without_shell
