#!/usr/bin/env bash
# Bracketed paste in an 80x25 tmux pane: a pasted text goes into the field it lands in as
# characters only. Its line ends (CR, LF, CR LF) and tabs are dropped, so a multi-line paste
# neither ends the field nor answers the questions after it, and a paste on the menu does
# nothing: the pasted "2" and Enter there neither move the highlight nor start a form. The saved
# file holds each pasted text, joined, in its own line.
set -euo pipefail

source "$(dirname "$0")/app_lib.sh" "$1" paste
source "$(dirname "$0")/app_files.sh"
cd "$work"

# paste TEXT [FLAG...]: TEXT as one bracketed paste; tmux turns LF into CR unless given -r.
paste() {
  tmux -L "$sock" set-buffer -b clip -- "$1"
  tmux -L "$sock" paste-buffer -p -d -b clip "${@:2}"
}

tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "bash -c 'cd $work && $prog 2>err.txt; echo \$? > rc.txt; sleep 600'"
tmux -L "$sock" set -g escape-time 0
wait_for "apply as an artist"
wait_for_highlight 1

# On the menu: "2" would move down, Enter would apply. Then Down and Enter apply as a coder, which
# the first question and the saved file's kind confirm.
paste $'2\r'
tmux -L "$sock" send-keys Down
wait_for_highlight 2
tmux -L "$sock" send-keys Enter
wait_for "handle -"

# Each paste lands whole in the field that waits, which waits on: the next question comes only
# with the Enter typed after it.
while IFS='|' read -r text flags shown next; do
  paste "$(printf '%b' "$text")" $flags
  wait_for "$shown"
  screen | grep -qF -- "$next" && fail "a paste of '$text' answered a question after its own"
  tmux -L "$sock" send-keys Enter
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
tmux -L "$sock" send-keys Space
wait_for_highlight 2
tmux -L "$sock" send-keys Escape
for ((i = 0; i < 200; i++)); do
  [ -s rc.txt ] && break
  sleep 0.05
done
[ "$(cat rc.txt 2>/dev/null)" = 0 ] || fail "exit code $(cat rc.txt 2>/dev/null) after Escape"
[ "$(ls -A -- *.app)" = zq-coder.app ] || fail "files other than zq-coder.app: $(ls -A)"
echo "PASS"
