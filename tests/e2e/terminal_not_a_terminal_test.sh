#!/usr/bin/env bash
# Without a terminal on standard input or output, or on a terminal that cannot move its cursor
# (TERM unset or dumb), the program says in one line on standard error that it needs one, and
# ends with status 1, having written nothing to standard output.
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

# A terminal on both, but TERM unset or dumb: the line names TERM, and the terminal gets nothing
# (all it was sent is in $WORK/output; the pane's shell waits until that is being recorded).
for term in unset dumb; do
  rm -f "$STATUS" "$WORK/output" "$WORK/go"
  if [ $term = unset ]; then how="env -u TERM"; else how="env TERM=dumb"; fi
  cat >"$WORK/run.sh" <<EOF
while [ ! -f "$WORK/go" ]; do sleep 0.05; done
$how "$PROGRAM" 2>"$WORK/err"
echo \$? >"$STATUS"
exec sleep 600
EOF
  t new-session -d -s "$term" -x 80 -y 25 "bash $WORK/run.sh"
  t pipe-pane -t "$term" -o "cat >>$WORK/output"
  touch "$WORK/go"
  wait_status 10 >/dev/null
  check "TERM $term" "$(cat "$STATUS")"
  [ $term = unset ] && said="TERM is not set" || said="TERM is dumb"
  grep -q "$said" "$WORK/err" || fail "TERM $term: the line does not say '$said': $(cat "$WORK/err")"
  sleep 0.2
  [ -s "$WORK/output" ] && fail "TERM $term: written to the terminal: $(output_tail 80)"
done
exit 0
