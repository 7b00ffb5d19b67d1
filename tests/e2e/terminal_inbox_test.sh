#!/usr/bin/env bash
# The program with an inbox, as the group runs it for applicants: a mistake on the command line
# or an inbox it cannot use is one line on stderr and a non-zero status before the terminal is
# touched; a taken name gives way to the next free one and the message names it; a session ended
# by SIGTERM or by the idle timeout in the middle of a form leaves what was typed as a partial
# application, with the terminal given back (settings as before, bracketed paste off).
source "$(dirname "$0")/e2e_lib.sh" "$1"

# Mistakes: status, and one line on stderr naming what is wrong; nothing on stdout.
mkdir "$WORK/inbox"
touch "$WORK/plain-file"
while IFS='|' read -r status pattern args; do
  # shellcheck disable=SC2086
  "$PROGRAM" $args >"$WORK/out" 2>"$WORK/err" </dev/null && got=0 || got=$?
  [ "$got" = "$status" ] || fail "quindle-apply $args: status $got, not $status"
  [ ! -s "$WORK/out" ] || fail "quindle-apply $args wrote on stdout: $(cat "$WORK/out")"
  [ "$(wc -l <"$WORK/err")" = 1 ] && grep -q -- "$pattern" "$WORK/err" ||
    fail "quindle-apply $args: stderr is not one line naming '$pattern': $(cat "$WORK/err")"
done <<EOF
2|--bogus|--bogus
2|stray|stray
2|--inbox|--inbox
2|-3|--idle-timeout -3
2|soon|--idle-timeout=soon
2|--inbox needs a directory|--inbox=
2|no value is taken by '--version=1'|--version=1
2|unexpected argument '-'|-
1|$WORK/missing: No such file or directory|--inbox $WORK/missing
1|$WORK/plain-file: Not a directory|--inbox $WORK/plain-file
EOF
"$PROGRAM" --version | grep -qx "quindle-apply [0-9][0-9.]*" || fail "--version: $("$PROGRAM" --version)"
"$PROGRAM" --help | grep -q -- "--inbox DIR" || fail "--help does not name --inbox"

# A taken name: the next free one, named in the message; the earlier file stays as it was.
taken_name() {
  mkdir "$WORK/inbox"
  printf 'an earlier application\r\n' >"$WORK/inbox/zz-art.app"
  PROGRAM_ARGS="--inbox $WORK/inbox" start_program 80 25
  apply_as_artist "second zz" zz
  wait_for "app saved as zz-art_0002.app"
  [ "$(cat "$WORK/inbox/zz-art.app")" = $'an earlier application\r' ] || fail "zz-art.app was changed"
  grep -q "handle ........... second zz" "$WORK/inbox/zz-art_0002.app" || fail "zz-art_0002.app"
  [ "$(stat -c %a "$WORK/inbox/zz-art_0002.app")" = 640 ] || fail "an inbox file is not mode 640"
  keys x
  wait_for_highlight 1
  keys Escape
  [ "$(wait_status 10)" = 0 ] || fail "Escape on the menu did not end with 0"
}

# Ended in the middle of a form (WAY:STATUS): by SIGTERM, or by the idle timeout.
ended_early() {
  local name=${1%%:*} expected=${1##*:} status partial
  mkdir "$WORK/inbox"
  PROGRAM_ARGS="--inbox $WORK/inbox --idle-timeout 2" start_program 80 25
  wait_for_menu
  keys Down Enter
  wait_for "handle -"
  text "left early"
  keys Enter
  wait_for "real name -"
  text "half typ"
  wait_for "real name - half typ"
  [ "$name" = TERM ] && kill -s TERM "$(program_pid)"
  status=$(wait_status 10)
  [ "$status" = "$expected" ] || fail "$name: status $status, not $expected"
  expect_settings_restored
  output_tail 200 | grep -q 'ESC\[?2004l' || fail "$name: bracketed paste left on"
  [ "$(ls -A "$WORK/inbox")" = "_coder-partial.app" ] ||
    fail "$name: the inbox holds '$(ls -A "$WORK/inbox")'"
  partial=$(iconv -f CP437 -t UTF-8 "$WORK/inbox/_coder-partial.app")
  grep -q "│ handle ........... left early" <<<"$partial" || fail "$name: the handle was lost"
  grep -q "│ real name ........ half typ" <<<"$partial" || fail "$name: the field typed in was lost"
  [ "$(grep -c . <<<"$partial")" = 17 ] || fail "$name: the partial file is not 17 lines"
}

each_at_once taken_name "ended_early TERM:143" "ended_early idle:124"
echo PASS
