#!/usr/bin/env bash
# Without a terminal on standard input or output the program says in one line on standard
# error that it needs one, and ends with status 1.
source "$(dirname "$0")/terminal_lib.sh" "$1"

check() {
  local what=$1 status=$2
  [ "$status" = 1 ] || fail "$what: status $status, not 1"
  [ "$(wc -l <"$WORK/err")" = 1 ] || fail "$what: not one line on stderr: $(cat "$WORK/err")"
  grep -q "quindle-apply needs a terminal" "$WORK/err" || fail "$what: $(cat "$WORK/err")"
}

"$PROGRAM" </dev/null >"$WORK/out" 2>"$WORK/err"
check "neither is a terminal" $?
[ -s "$WORK/out" ] && fail "something written to standard output: $(cat -v "$WORK/out")"

# Standard input a terminal, standard output a file.
t -f /dev/null new-session -d -s e2e -x 80 -y 25 \
  "bash -c '\"$PROGRAM\" >\"$WORK/out\" 2>\"$WORK/err\"; echo \$? >\"$STATUS\"; exec sleep 600'"
wait_status 10 >/dev/null
check "output to a file" "$(cat "$STATUS")"
[ -s "$WORK/out" ] && fail "something written to the file: $(cat -v "$WORK/out")"
# Standard input from a pipe, standard output the terminal.
rm -f "$STATUS"
t respawn-pane -k -t e2e \
  "bash -c 'echo x | \"$PROGRAM\" 2>\"$WORK/err\"; echo \$? >\"$STATUS\"; exec sleep 600'"
wait_status 10 >/dev/null
check "input from a pipe" "$(cat "$STATUS")"
exit 0
