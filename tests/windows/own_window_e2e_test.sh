#!/usr/bin/env bash
# The Windows program started as a double-click in Explorer leaves it, alone on its console
# (tests/windows/start_alone.cpp), under wine: the exit picture, a failed save's report with the
# application's text, --help, a mistake on the command line and an inbox that cannot be used
# stay until a key is pressed, with "press any key to close this window" on a line of its own
# below; Ctrl-C ends it at once. (Started from a prompt, the other tests show it ends without
# waiting.)
source "$(dirname "$0")/../e2e/e2e_lib.sh" "$1"

readonly prompt="press any key to close this window"

# The program waits, the prompt on a line of its own, until a key comes; then it ends with $1.
expect_wait_then_status() {
  wait_for_match "^$prompt\$"
  [ ! -f "$STATUS" ] || fail "the program ended before a key was pressed"
  # It keeps waiting: a key-up, or time passing, does not end it.
  sleep 0.5
  [ ! -f "$STATUS" ] || fail "the program did not wait for a key"
  keys x
  local status
  status=$(wait_status 10)
  [ "$status" = "$1" ] || fail "the key ended the program with $status, not $1"
}

# Escape on the menu: the exit picture, the credits whole on row 22 and the prompt below.
start_program 80 25
wait_for_menu
keys Escape
expect_wait_then_status 0
[[ "$(screen | sed -n 22p)" == "quindle-apply 1995 by tessel/quindle"* ]] ||
  fail "the credits on row 22 are not whole"
[ "$(screen | sed -n 23p)" = "$prompt" ] || fail "the prompt is not on row 23"
screen | grep -qF "upload your app to:" || fail "the exit picture is gone"
expect_settings_restored

# A save that fails (a directory in the file's place): the report and the application's text,
# and the wait.
mkdir -p "$WORK/cwd/zz-art.app"
IN=$WORK/cwd start_program 80 25
apply_as_artist "left here" zz
expect_wait_then_status 21
grep -qx "Runtime error 21 at WriteApplicationFile." "$WORK/stderr" || fail "no report on stderr"
grep -q "handle ........... left here" "$WORK/stderr" || fail "the application's text is lost"

# What ends the program before it takes the console is a text to read too: --help (and /?, as
# Windows' own commands take it), a mistake on the command line, an inbox that cannot be used.
while IFS='|' read -r status text args; do
  PROGRAM_ARGS=$args start_program 80 25
  expect_wait_then_status "$status"
  grep -qF -- "$text" <<<"$(screen)$(cat "$WORK/stderr")" ||
    fail "$args: '$text' was not shown"
done <<EOF
0|exit status:|--help
0|exit status:|'/?'
2|unknown option '--colour'; see quindle-apply --help|--colour
1|cannot save into the inbox $WORK/missing: No such file or directory|--inbox $WORK/missing
EOF

# Ctrl-C asks for the end itself: no prompt, no wait.
start_program 80 25
wait_for_menu
keys C-c
[ "$(wait_status 10)" = 255 ] || fail "Ctrl-C did not end the program with 255"
! screen | grep -qF "$prompt" || fail "Ctrl-C was followed by the prompt"
echo PASS
