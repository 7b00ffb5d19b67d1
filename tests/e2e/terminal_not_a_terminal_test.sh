#!/usr/bin/env bash
# Without a terminal on standard input or output, or on a terminal that cannot move its cursor
# (TERM unset or dumb), the program says in one line on standard error that it needs one, and
# ends with status 1, having written nothing to standard output.
source "$(dirname "$0")/e2e_lib.sh" "$1"

check() {
  local what=$1 status=$2
  [ "$status" = 1 ] || fail "$what: status $status, not 1"
  [ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "$what: not one line on stderr: $(cat "$WORK/stderr")"
  grep -q "quindle-apply needs a terminal" "$WORK/stderr" || fail "$what: $(cat "$WORK/stderr")"
}

"$PROGRAM" </dev/null >"$WORK/out" 2>"$WORK/stderr"
check "neither is a terminal" $?
[ -s "$WORK/out" ] && fail "something written to standard output: $(cat -v "$WORK/out")"

# Standard input a terminal, standard output a file.
RUN='"$PROGRAM" >"$WORK/out"' start_program
check "output to a file" "$(wait_status 10)"
[ -s "$WORK/out" ] && fail "something written to the file: $(cat -v "$WORK/out")"
# Standard input from a pipe, standard output the terminal.
RUN='echo x | "$PROGRAM"' start_program
check "input from a pipe" "$(wait_status 10)"

# A terminal on both, but TERM unset or dumb: the line names TERM, and the terminal gets nothing.
# All it was sent is in $WORK/output, which records from before the start; the shell's line
# after the program's end shows when all of it has been recorded.
recorded() { grep -q "the end" "$WORK/output" 2>/dev/null; }
for term in unset dumb; do
  if [ $term = unset ]; then how="env -u TERM"; else how="env TERM=dumb"; fi
  RUN="$how \"\$PROGRAM\"" AFTER="echo the end" start_program
  check "TERM $term" "$(wait_status 10)"
  [ $term = unset ] && said="TERM is not set" || said="TERM is dumb"
  grep -q "$said" "$WORK/stderr" ||
    fail "TERM $term: the line does not say '$said': $(cat "$WORK/stderr")"
  wait_until 5 "TERM $term: the shell's line after the program was not recorded" recorded
  [ "$(tr -d '\r' <"$WORK/output")" = "the end" ] ||
    fail "TERM $term: written to the terminal: $(output_tail 80)"
done
exit 0
