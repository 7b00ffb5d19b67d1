#!/usr/bin/env bash
# quindle-inbox over an inbox that the real program filled in a tmux pane: an artist (a handle
# that a spreadsheet would run as a formula, é typed, an empty answer, a field of commas and
# quotes), a coder without an abbreviation, a distro, and a partial application left by SIGTERM;
# beside them a hostile .app file that is no layout, an unreadable one, and what is no
# application at all. list (a script's lines and a terminal's columns), show, show --raw,
# export --csv read back with Python's csv module and --json with its json module; the two bad
# files named on stderr with status 1 while the rest are still there; no control character of a
# file reaches the terminal. As root, the reviewer's commands run as nobody, so that the
# unreadable file is unreadable.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh" "$1"
INBOX_TOOL=$(dirname "$PROGRAM")/quindle-inbox
[ -x "$INBOX_TOOL" ] || fail "no $INBOX_TOOL beside $PROGRAM"
export TZ=UTC0
inbox=$WORK/inbox
mkdir "$inbox"

# The reviewer: nobody when the tests run as root, the test's own user otherwise. Nobody runs a
# copy of the tool beside the inbox, reached from it, as a directory above may be closed to it.
reviewer_tool=$INBOX_TOOL
reviewer() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else
    "$@"
  fi
}

# The applications, typed into the real program.
PROGRAM_ARGS="--inbox $inbox" start_program
wait_for_menu
keys Enter
wait_for "handle -"
fields '=HYPERLINK("x")' "café" "17" "01-02-79" "pg" "555-0101" "" "3" "12" 'ansi, "ascii", x'
wait_for "why do you want to join quindle?"
fields "i draw" "" "" "é"
wait_for "app saved as pg-art.app"
keys Space
wait_for_highlight 1
keys Down
wait_for_highlight 2
keys Enter
wait_for "handle -"
fields "coder one" "bo" "30" "" "" "" "" "1" "2" "c"
wait_for "why do you want to join quindle?"
fields "code" "" "" ""
wait_for "app saved as _coder.app"
keys Space
wait_for_highlight 2
keys Down
wait_for_highlight 3
keys Enter
wait_for "bbs name -"
fields "the bbs" "sysop x" "real" "40" "555" "556"
wait_for "why do you want to join quindle?"
fields "a" "b" "c" "d"
wait_for "app saved as distro.app"
keys Space
wait_for_highlight 3
keys Escape
[ "$(wait_status 10)" = 0 ] || fail "Escape on the menu did not end the program with 0"

PROGRAM_ARGS="--inbox $inbox" start_program
wait_for_menu
keys Enter
wait_for "handle -"
fields "half way"
wait_for "real name -"
kill -s TERM "$(program_pid)"
[ "$(wait_status 10)" = 143 ] || fail "SIGTERM did not end the program with 143"

# Beside them: a hostile file that is no layout, an unreadable one, and no applications.
printf '\e]0;owned\a\e[2J\e[31mred\r\n' >"$inbox/hostile.app"
printf 'secret\r\n' >"$inbox/locked.app"
chmod 000 "$inbox/locked.app"
printf 'notes\n' >"$inbox/notes.txt"
printf 'half a save\r\n' >"$inbox/.quindle-apply-1-1.tmp"
mkdir "$inbox/folder.app"
[ "$(ls "$inbox" | tr '\n' ' ')" = \
  "_art-partial.app _coder.app distro.app folder.app hostile.app locked.app notes.txt pg-art.app " ] ||
  fail "the inbox holds $(ls -A "$inbox")"
# The times they came, a minute apart; the partial one first.
for file in _art-partial.app:09:59 pg-art.app:10:00 _coder.app:10:01 distro.app:10:02; do
  touch -d "2027-01-04 ${file#*:}:30" "$inbox/${file%%:*}"
done
if [ "$(id -u)" = 0 ]; then
  mkdir "$WORK/bin"
  cp "$INBOX_TOOL" "$WORK/bin/"
  reviewer_tool=../bin/quindle-inbox
  chmod 711 "$WORK"
  chown -R 65534:65534 "$inbox"
  chown 0:0 "$inbox/locked.app"
fi

# Runs `quindle-inbox ARGS` in the inbox as the reviewer: its output in $WORK/out, its stderr
# in $WORK/err, its status in $status.
inbox_tool() {
  (cd "$inbox" && reviewer "$reviewer_tool" "$@") >"$WORK/out" 2>"$WORK/err" && status=0 || status=$?
}
# The two bad files named on stderr, and status 1.
expect_bad_files_named() {
  [ "$status" = 1 ] || fail "quindle-inbox $1: status $status, not 1"
  diff <(printf '%s\n' "quindle-inbox: hostile.app: not an application: it has none of the three layouts" \
    "quindle-inbox: locked.app: cannot be read: Permission denied") "$WORK/err" ||
    fail "quindle-inbox $1: stderr does not name the two bad files"
}

inbox_tool list
expect_bad_files_named list
diff <(printf '%s\t%s\t%s\t%s\t%s\t%s\n' \
  "2027-01-04 09:59" artist partial "half way" "" _art-partial.app \
  "2027-01-04 10:00" artist whole '=HYPERLINK("x")' pg pg-art.app \
  "2027-01-04 10:01" coder whole "coder one" "" _coder.app \
  "2027-01-04 10:02" distro whole "the bbs" "" distro.app) "$WORK/out" ||
  fail "list without a terminal: not one tab-separated line an application, oldest first"

# show: UTF-8 with the frame; é typed is é shown; an empty line between files; --raw the bytes.
inbox_tool show pg-art.app
[ "$status" = 0 ] || fail "show: status $status"
source "$(dirname "$0")/app_files.sh"
app_file artist '=HYPERLINK("x")' "café" "17" "01-02-79" "pg" "555-0101" "" "3" "12" \
  'ansi, "ascii", x' "i draw" "" "" "é" >"$WORK/artist.app"
cmp "$WORK/artist.app" "$inbox/pg-art.app" || fail "pg-art.app is not what was typed"
diff <(iconv -f CP437 -t UTF-8 "$WORK/artist.app" | tr -d '\r') "$WORK/out" ||
  fail "show pg-art.app is not the file as UTF-8 text"
grep -qx "│ real name ........ café" "$WORK/out" || fail "é typed is not é shown"
inbox_tool show distro.app _coder.app
[ "$(grep -c '^$' "$WORK/out")" = 1 ] && [ "$(sed -n 14p "$WORK/out")" = "" ] ||
  fail "show of two files: not one empty line between them"
inbox_tool show --raw pg-art.app
cmp "$WORK/out" "$inbox/pg-art.app" || fail "show --raw changed the bytes"
inbox_tool show hostile.app locked.app
[ "$status" = 1 ] && grep -q "locked.app: cannot be read: Permission denied" "$WORK/err" ||
  fail "show of an unreadable file: status $status, stderr $(cat "$WORK/err")"
[ "$(cat "$WORK/out")" = "←]0;owned•←[2J←[31mred" ] ||
  fail "show hostile.app let control characters through: $(od -c "$WORK/out")"

# export --csv: RFC 4180 as Python reads it, the formula defused, commas and quotes kept.
inbox_tool export --csv
expect_bad_files_named "export --csv"
python3 - "$WORK/out" <<'EOF' || fail "export --csv, read by Python's csv module: $(cat "$WORK/out")"
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
assert [r["file"] for r in rows] == ["_art-partial.app", "pg-art.app", "_coder.app", "distro.app"], rows
partial, artist, coder, distro = rows
assert partial["partial"] == "true" and artist["partial"] == "false", rows
assert artist["received"] == "2027-01-04T10:00:30+00:00", artist["received"]
assert artist["handle"] == "'=HYPERLINK(\"x\")", artist["handle"]
assert artist["real name"] == "café" and artist["why 4"] == "é", artist
assert artist["kinds of work"] == 'ansi, "ascii", x', artist["kinds of work"]
assert artist["data phone #"] == "" and artist["years drawing"] == "12", artist
assert artist["bbs name"] == "" and artist["languages"] == "", artist
assert coder["languages"] == "c" and coder["2-letter abbr"] == "" and coder["years coding"] == "2", coder
assert distro["kind"] == "distro" and distro["bbs name"] == "the bbs" and distro["age of sysop"] == "40", distro
assert distro["handle"] == "" and distro["why 1"] == "a" and distro["why 4"] == "d", distro
assert partial["handle"] == "half way" and partial["real name"] == "", partial
EOF
grep -q $'\r$' "$WORK/out" || fail "export --csv: rows not ended with CR LF"

# export --json and list --json: the same array, as Python's json module reads it.
inbox_tool export --json
expect_bad_files_named "export --json"
cp "$WORK/out" "$WORK/export.json"
inbox_tool list --json
expect_bad_files_named "list --json"
cmp "$WORK/out" "$WORK/export.json" || fail "list --json differs from export --json"
python3 - "$WORK/out" <<'EOF' || fail "export --json, read by Python's json module: $(cat "$WORK/out")"
import json, sys
apps = json.load(open(sys.argv[1], encoding="utf-8"))
assert [a["file"] for a in apps] == ["_art-partial.app", "pg-art.app", "_coder.app", "distro.app"], apps
artist = apps[1]
assert artist["kind"] == "artist" and artist["partial"] is False and apps[0]["partial"] is True
assert artist["received"] == "2027-01-04T10:00:30+00:00", artist["received"]
assert list(artist["answers"])[:5] == ["handle", "real name", "age", "date of birth", "2-letter abbr"]
assert artist["answers"]["handle"] == '=HYPERLINK("x")', artist["answers"]
assert artist["answers"]["real name"] == "café" and artist["answers"]["data phone #"] == ""
assert artist["answers"]["kinds of work"] == 'ansi, "ascii", x'
assert artist["why"] == ["i draw", "", "", "é"], artist["why"]
assert list(apps[3]["answers"]) == ["bbs name", "sysop", "sysop's real name", "age of sysop",
                                    "sysop's home #", "bbs phone #"], apps[3]
EOF

# On a terminal: columns under a header, and a hostile file shown as text, its escapes inert
# (the screen not cleared, the title not set, nothing red).
new_server reviewer 100 30
t set -g window-size manual
t send-keys -t reviewer "clear; cd ${inbox@Q} && ${INBOX_TOOL@Q} list; echo status \$?" Enter
wait_until 10 "list on a terminal did not end" sh -c "tmux -S '$E2E_SOCKET' capture-pane -p -t reviewer | grep -q '^status 1'"
listed=$(t capture-pane -p -t reviewer)
grep -q "^RECEIVED  *KIND  *STATE  *NAME  *ABBR  *FILE$" <<<"$listed" ||
  fail "list on a terminal has no header: $listed"
grep -q '^2027-01-04 10:00  artist  whole    =HYPERLINK("x")  pg    pg-art.app$' <<<"$listed" ||
  fail "list on a terminal: the columns are not aligned: $listed"
t send-keys -t reviewer "${INBOX_TOOL@Q} show hostile.app; echo shown" Enter
wait_until 10 "show on a terminal did not end" sh -c "tmux -S '$E2E_SOCKET' capture-pane -p -t reviewer | grep -q '^shown'"
shown=$(t capture-pane -p -e -t reviewer)
grep -q "RECEIVED" <<<"$shown" || fail "show hostile.app cleared the screen: $shown"
grep -qF "←]0;owned•←[2J←[31mred" <<<"$shown" || fail "show hostile.app: not shown as text: $shown"
grep -qF $'\e[31m' <<<"$shown" && fail "show hostile.app turned the terminal red: $shown"
[ "$(t display-message -p -t reviewer '#{pane_title}')" != owned ] || fail "show hostile.app set the title"

# Usage: one line and status 2; --version the project's.
for args in "" "bogus" "list --bogus" "list a b" "export" "export --csv --json" "show"; do
  # shellcheck disable=SC2086 # the arguments of each case
  "$INBOX_TOOL" $args >"$WORK/out" 2>"$WORK/err" && status=0 || status=$?
  [ "$status" = 2 ] && [ "$(wc -l <"$WORK/err")" = 1 ] && [ ! -s "$WORK/out" ] ||
    fail "quindle-inbox $args: status $status, stderr $(cat "$WORK/err")"
done
[ "$("$INBOX_TOOL" --version)" = "$("$PROGRAM" --version | sed 's/quindle-apply/quindle-inbox/')" ] ||
  fail "--version: $("$INBOX_TOOL" --version)"
"$INBOX_TOOL" --help | grep -q "export --csv|--json" || fail "--help does not name export"
# --help fits an 80-column terminal.
wide=$("$INBOX_TOOL" --help | awk 'length($0) > 79')
[ -z "$wide" ] || fail "--help has lines wider than 79 columns: $wide"
"$INBOX_TOOL" list "$WORK/missing" >/dev/null 2>"$WORK/err" && status=0 || status=$?
[ "$status" = 1 ] && grep -qx "quindle-inbox: $WORK/missing: cannot be read: No such file or directory" "$WORK/err" ||
  fail "list of a missing directory: status $status, stderr $(cat "$WORK/err")"
echo PASS
