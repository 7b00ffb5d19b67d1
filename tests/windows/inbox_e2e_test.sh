#!/usr/bin/env bash
# The Windows program's command line and its inbox, under wine: --help (or /?) speaks of the
# console window, Ctrl-C and Ctrl-Break, not of signals; an inbox it cannot use, no console, or
# output into a pipe, is one line on stderr and status 1 before the console is touched, with the
# error's text as on Linux (Windows' C library would call 36 "Resource deadlock avoided") and a
# console that is missing named with what to use instead; an inbox named in letters outside
# ASCII (ü, ж) is used; a taken name gives way to the next free one and the message names it; a
# session ended by Ctrl-C or by the idle timeout in the middle of a form leaves what was typed as
# a partial application.
# (The window's close, the Windows way of a hang-up, cannot be made under wine: a terminal that
# hangs up ends wine.)
source "$(dirname "$0")/../e2e/e2e_lib.sh" "$1"

help=$("$PROGRAM" --help </dev/null)
grep -q "129  the console window was closed" <<<"$help" && grep -q "Ctrl-Break" <<<"$help" &&
  ! grep -q "SIG" <<<"$help" || fail "--help does not speak of Windows: $help"
[ "$("$PROGRAM" '/?' </dev/null)" = "$help" ] || fail "/? is not taken as --help"

# Output into a pipe, as into more, the keys from the console: nothing of the program would be
# seen, so the message a redirected output gets, and 1. (The tests' harness says that its own pipe
# leads to their terminal; here it does not.)
PRELUDE='export QUINDLE_TEST_PIPE_TO_TERMINAL=' start_program 80 25
[ "$(wait_status 10)" = 1 ] || fail "output into a pipe did not end with 1"
[ "$(wc -l <"$WORK/stderr")" = 1 ] &&
  grep -q "standard output is not a console: start it in Windows Terminal" "$WORK/stderr" ||
  fail "output into a pipe: stderr is not the one line of a redirected output"

mkdir "$WORK/inbox"
touch "$WORK/plain-file"
long_name=$(printf 'x%.0s' {1..1100})
while IFS='|' read -r pattern input args; do
  # shellcheck disable=SC2086
  if [ "$input" = pipe ]; then
    echo | "$PROGRAM" $args >"$WORK/out" 2>"$WORK/err" && got=0 || got=$?
  else
    "$PROGRAM" $args >"$WORK/out" 2>"$WORK/err" </dev/null && got=0 || got=$?
  fi
  [ "$got" = 1 ] || fail "quindle-apply.exe $args: status $got, not 1"
  [ "$(wc -l <"$WORK/err")" = 1 ] && grep -q -- "$pattern" "$WORK/err" ||
    fail "quindle-apply.exe $args: stderr is not one line naming '$pattern': $(cat "$WORK/err")"
done <<EOF
$WORK/missing: No such file or directory|null|--inbox $WORK/missing
$WORK/plain-file: Not a directory|null|--inbox $WORK/plain-file
$WORK/Jürgen-жук: No such file or directory|null|--inbox $WORK/Jürgen-жук
: File name too long\$|null|--inbox $WORK/$long_name
standard input is not a console: start it in Windows Terminal|null|--inbox $WORK/inbox
standard input is a pipe, not a console (as in mintty or Git Bash): start it there as winpty|pipe|
EOF

# Answers the form's first fields: the handle, then part of the real name.
begin_form() {
  wait_for_menu
  keys Down Enter
  wait_for "handle -"
  text "left early"
  keys Enter
  wait_for "real name -"
  text "half typ"
  wait_for "real name - half typ"
}

# A taken name: the next free one, named in the message; the earlier file stays as it was.
printf 'an earlier application\r\n' >"$WORK/inbox/zz-art.app"
PROGRAM_ARGS="--inbox $WORK/inbox" start_program 80 25
apply_as_artist "second zz" zz
wait_for "app saved as zz-art_0002.app"
[ "$(cat "$WORK/inbox/zz-art.app")" = $'an earlier application\r' ] || fail "zz-art.app was changed"
grep -q "handle ........... second zz" "$WORK/inbox/zz-art_0002.app" || fail "zz-art_0002.app"
keys x
wait_for_highlight 1
keys Escape
[ "$(wait_status 10)" = 0 ] || fail "Escape on the menu did not end with 0"

# An inbox named in letters outside ASCII, as Windows keeps the command line (UTF-16).
mkdir "$WORK/Jürgen-жук"
PROGRAM_ARGS="--inbox $WORK/Jürgen-жук" start_program 80 25
apply_as_artist "ünïcode" jz
wait_for "app saved as jz-art.app"
[ "$(ls -A "$WORK/Jürgen-жук")" = jz-art.app ] ||
  fail "the inbox named in Unicode holds '$(ls -A "$WORK/Jürgen-жук")'"
grep -q "handle ........... $(printf '\x81')n" "$WORK/Jürgen-жук/jz-art.app" ||
  fail "the handle typed is not in jz-art.app"
keys x
wait_for_highlight 1
keys Escape
[ "$(wait_status 10)" = 0 ] || fail "Escape on the menu did not end with 0"

# Ended in the middle of a form: by Ctrl-C, and by the idle timeout.
for way in ctrl-c:255 idle:124; do
  name=${way%%:*}
  expected=${way##*:}
  rm -rf "$WORK/inbox" && mkdir "$WORK/inbox"
  PROGRAM_ARGS="--inbox $WORK/inbox --idle-timeout 3" start_program 80 25
  begin_form
  [ "$name" = ctrl-c ] && keys C-c
  status=$(wait_status 10)
  [ "$status" = "$expected" ] || fail "$name: status $status, not $expected"
  expect_settings_restored
  [ "$(ls -A "$WORK/inbox")" = "-coder-partial.app" ] ||
    fail "$name: the inbox holds '$(ls -A "$WORK/inbox")'"
  partial=$(iconv -f CP437 -t UTF-8 "$WORK/inbox/-coder-partial.app")
  grep -q "│ handle ........... left early" <<<"$partial" || fail "$name: the handle was lost"
  grep -q "│ real name ........ half typ" <<<"$partial" || fail "$name: the field typed in was lost"
  [ "$(grep -c . <<<"$partial")" = 17 ] || fail "$name: the partial file is not 17 lines"
done
echo PASS
