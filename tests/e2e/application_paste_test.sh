#!/usr/bin/env bash
# Bracketed paste in an 80x25 tmux pane: a pasted text goes into the field it lands in as
# characters only. Its line ends (CR, LF, CR LF) and tabs are dropped, so a multi-line paste
# neither ends the field nor answers the questions after it, and a paste on the menu does
# nothing: the pasted "2" and Enter there neither move the highlight nor start a form. The saved
# file holds each pasted text, joined, in its own line.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh" "$1"
source "$(dirname "$0")/app_files.sh"
cd "$WORK"

# paste TEXT [FLAG...]: TEXT as one bracketed paste; tmux turns LF into CR unless given -r.
paste() {
  t set-buffer -b clip -- "$1"
  t paste-buffer -p -d -b clip "${@:2}"
}

start_program
wait_for_menu

# On the menu: "2" would move down, Enter would apply. Then Down and Enter apply as a coder, which
# the first question and the saved file's kind confirm.
paste $'2\r'
keys Down
wait_for_highlight 2
keys Enter
wait_for "handle -"

# Each paste lands whole in the field that waits, which waits on: the next question comes only
# with the Enter typed after it.
while IFS='|' read -r text flags shown next; do
  paste "$(printf '%b' "$text")" $flags
  wait_for "$shown"
  screen | grep -qF -- "$next" && fail "a paste of '$text' answered a question after its own"
  keys Enter
  wait_for "$next"
done <<'CASES'
one\ntwo\r\nthree||onetwothree|real name -
ann\tlee\n|-r|annlee|age -
\r\n19|-r|19|birthdate -
CASES

fields "1-1-80" "zq" "" "" "9" "7" "c"
wait_for "why do you want to join quindle?"
fields "code"
paste $'all\r\nday\r\n'
wait_for "allday"
fields "" "" ""
wait_for "app saved as zq-coder.app"
app_file coder onetwothree annlee 19 1-1-80 zq "" "" 9 7 c code allday >expected
cmp expected zq-coder.app || fail "zq-coder.app differs from what was expected"

# Back on the menu, Escape ends the program: nothing pasted started another application.
keys Space
wait_for_highlight 2
keys Escape
status=$(wait_status 10)
[ "$status" = 0 ] || fail "exit code $status after Escape"
[ "$(ls -A -- *.app)" = zq-coder.app ] || fail "files other than zq-coder.app: $(ls -A)"
echo "PASS"
