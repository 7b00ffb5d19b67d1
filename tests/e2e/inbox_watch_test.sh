#!/usr/bin/env bash
# quindle-inbox watch, against applications the real program saves: twenty arriving at once, the
# watcher killed with SIGKILL in the middle and started again, each announced once (the one whose
# command the kill cut short at most twice), hidden temporary files and other files never; a
# command that fails twice and then succeeds, tried again after the waits it logs while a later
# file goes first; SIGTERM while a command runs ending with 0 once it has ended, nothing announced
# again at the next start; a removed file's name given to a new application announced anew (also
# while the first one's command runs); the
# default state file's place and modes; and the usage mistakes.
source "$(dirname "$0")/e2e_lib.sh" "$1"
source "$(dirname "$0")/app_files.sh"
INBOX=$(dirname "$PROGRAM")/quindle-inbox
[ -x "$INBOX" ] || fail "no $INBOX"

# Usage mistakes: one line, status 2; a directory that is not there: status 1.
mkdir "$WORK/inbox"
expect_mistakes "$INBOX" watch <<MISTAKES
2|needs a directory|
2|'--'|$WORK/inbox
2|'--'|$WORK/inbox --
2|--retry-delay|--retry-delay soon $WORK/inbox -- true
2|--bogus|--bogus $WORK/inbox -- true
1|$WORK/missing|--state $WORK/state $WORK/missing -- true
MISTAKES
rm -rf "$WORK/inbox"

# The command every test below runs: it notes the file, its kind and whether it is partial, after
# a short while (so that a kill lands in the middle of one); while $WORK/fail-NAME has lines, it
# takes one away and ends with 3 instead.
cat >"$WORK/record.sh" <<'RECORD'
name=$(basename "$1")
echo "$name" >>"$WORK/started"
sleep "${RECORD_SLEEP:-0.1}"
if [ -s "$WORK/fail-$name" ]; then
  sed -i 1d "$WORK/fail-$name"
  echo "$name failed $EPOCHREALTIME" >>"$WORK/log"
  exit 3
fi
echo "$name $QUINDLE_KIND $QUINDLE_PARTIAL $EPOCHREALTIME" >>"$WORK/log"
RECORD
RECORD_SCRIPT=$WORK/record.sh
export WORK
# Every watcher started ends with the test, whatever ends it: those still running whose command
# line names this test's directory (not another process given a pid that ended).
WATCHERS=$WORK/watchers
end_watchers() {
  local pid
  for pid in $(cat "$WATCHERS" 2>/dev/null); do
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qF "$E2E_MARK" && kill "$pid"
  done
  return 0
}
trap 'end_watchers; e2e_cleanup' EXIT

start_watch() {  # [OPTIONS...]: the watcher on $WORK/inbox in the background, its pid in $watcher
  "$INBOX" watch --state "$WORK/state" "$@" "$WORK/inbox" -- bash "$RECORD_SCRIPT" \
    2>>"$WORK/watch.err" &
  watcher=$!
  echo "$watcher" >>"$WATCHERS"
}
lines_logged() {
  local count
  count=$(grep -cs "${1:- }" "$WORK/log")
  echo "${count:-0}"
}
logged() { [ "$(lines_logged)" -ge "$1" ]; }
announced_times() { [ "$(lines_logged "^$1 ")" = "$2" ]; }
announced_once() { announced_times "$1" 1; }
# Saves an application whole as the program does: a hidden temporary file, then its name.
save() {  # NAME KIND ANSWER...
  local name=$1
  shift
  app_file "$@" >"$WORK/inbox/.quindle-apply-1-1.tmp"
  mv "$WORK/inbox/.quindle-apply-1-1.tmp" "$WORK/inbox/$name"
}
stop_watch() {
  kill -TERM "$watcher"
  local status=0
  wait "$watcher" || status=$?
  [ "$status" = 0 ] || fail "SIGTERM: the watch ended with $status: $(cat "$WORK/watch.err")"
}

# One of the twenty applicants, in a pane of its own.
applicant() {
  PROGRAM_ARGS="--inbox $INBOX_DIR" start_program 80 25
  apply_as_artist "twenty $1" "$1"
  wait_for "app saved as $1-art.app"
}

# Twenty applicants at once, each saving an artist's application.
twenty_at_once() {
  mkdir "$WORK/inbox"
  touch "$WORK/inbox/.quindle-apply-77-1.tmp" "$WORK/inbox/notes.txt"
  RECORD_SLEEP=1 start_watch
  local letters=(a b c d e f g h i j k l m n o p q r s t) runs=() letter
  for letter in "${letters[@]}"; do runs+=("applicant ${letter}x"); done
  INBOX_DIR=$WORK/inbox each_at_once "${runs[@]}"
  [ "$(ls "$WORK/inbox" | grep -c 'x-art\.app$')" = 20 ] || fail "the inbox holds $(ls "$WORK/inbox")"
  # Killed in the middle: the command it was running dies with it.
  wait_until 30 "the watcher announced fewer than 4" logged 4
  kill -KILL "$watcher"
  { wait "$watcher"; } 2>/dev/null || true
  local before
  before=$(grep -c " " "$WORK/log")
  [ "$before" -lt 20 ] || fail "all were announced before the kill: $(cat "$WORK/log")"
  start_watch
  for letter in "${letters[@]}"; do
    wait_until 30 "${letter}x-art.app was not announced" grep -qs "^${letter}x-art.app " "$WORK/log"
  done
  stop_watch
  local twice
  twice=$(cut -d' ' -f1 "$WORK/log" | sort | uniq -d)
  [ "$(grep -c " " "$WORK/log")" -le 21 ] && [ "$(wc -w <<<"$twice")" -le 1 ] ||
    fail "announced more than once: $(cat "$WORK/log")"
  [ -z "$twice" ] || [ "$(head -"$before" "$WORK/log" | grep -c "^$twice ")" = 1 ] ||
    fail "$twice, announced twice, was not the one the kill cut short: $(cat "$WORK/log")"
  ! grep -qv ' artist 0 ' "$WORK/log" || fail "a kind or partial is wrong: $(cat "$WORK/log")"
  ! grep -q 'tmp\|notes' "$WORK/log" || fail "another file was announced: $(cat "$WORK/log")"
  [ ! -s "$WORK/watch.err" ] || fail "the watch logged: $(cat "$WORK/watch.err")"
  [ "$(stat -c %a "$WORK/state")" = 600 ] || fail "the state file has mode $(stat -c %a "$WORK/state")"
}

# A command that fails twice for one file: retried after 0.2 s and 0.4 s, a later file first.
fails_twice() {
  mkdir "$WORK/inbox"
  printf '3\n3\n' >"$WORK/fail-fa-art.app"
  start_watch --retry-delay 0.2
  save fa-art.app artist "fails twice" "" "" "" fa
  wait_until 10 "fa-art.app was not tried" grep -qs "^fa-art.app failed" "$WORK/log"
  save ok-coder.app coder "goes first" "" "" "" ok
  wait_until 10 "fa-art.app did not succeed" grep -qs "^fa-art.app artist 0" "$WORK/log"
  [ "$(cut -d' ' -f1,2 "$WORK/log")" = "fa-art.app failed
ok-coder.app coder
fa-art.app failed
fa-art.app artist" ] || fail "the order of the tries: $(cat "$WORK/log")"
  local times
  mapfile -t times < <(grep '^fa-art' "$WORK/log" | awk '{ print $NF }')
  awk -v a="${times[0]}" -v b="${times[1]}" -v c="${times[2]}" \
    'BEGIN { exit !(b - a >= 0.2 && c - b >= 0.4) }' ||
    fail "the waits were too short: $(cat "$WORK/log")"
  [ "$(grep -c 'fa-art.app: bash ended with status 3; trying again in' "$WORK/watch.err")" = 2 ] &&
    grep -q 'again in 0.2 s$' "$WORK/watch.err" && grep -q 'again in 0.4 s$' "$WORK/watch.err" ||
    fail "the failures' log: $(cat "$WORK/watch.err")"
  stop_watch
}

# SIGTERM while the command runs: it ends, then the watch with 0; started again, nothing twice; a
# removed file's name taken by a new application is new.
term_and_restart() {
  mkdir "$WORK/inbox"
  RECORD_SLEEP=1 start_watch
  save dd-distro.app distro "slow one"
  sleep 0.3
  kill -TERM "$watcher"
  local status=0
  wait "$watcher" || status=$?
  [ "$status" = 0 ] || fail "SIGTERM: status $status"
  announced_once dd-distro.app || fail "the running command did not end first: $(cat "$WORK/log")"
  start_watch
  save second-art.app artist "second" "" "" "" se
  wait_until 10 "second-art.app was not announced" announced_once second-art.app
  announced_once dd-distro.app || fail "dd-distro.app was announced again: $(cat "$WORK/log")"
  # Collected, and its name given to the next applicant's file.
  rm "$WORK/inbox/dd-distro.app"
  save dd-distro.app distro "a new one"
  wait_until 10 "a new dd-distro.app was not announced" announced_times dd-distro.app 2
  stop_watch
  # The same while the first one's command runs: the new file is announced after it.
  RECORD_SLEEP=1 start_watch
  save rr-art.app artist "first" "" "" "" rr
  wait_until 10 "the command for rr-art.app did not start" grep -qsx rr-art.app "$WORK/started"
  rm "$WORK/inbox/rr-art.app"
  save rr-art.app artist "second" "" "" "" rr
  wait_until 10 "the second rr-art.app was not announced" announced_times rr-art.app 2
  stop_watch
}

# A file written under its own name (a copy, a redirection): read when it is whole, once; a
# command that SIGTERM ends with the watcher (Ctrl-C, a whole service stopped) is said to run
# again at the next start, which it does.
written_in_place() {
  mkdir "$WORK/inbox"
  start_watch
  app_file artist "copied" "" "" "" cp >"$WORK/copied"
  { head -c 100 "$WORK/copied" && sleep 0.5 && tail -c +101 "$WORK/copied"; } >"$WORK/inbox/cp-art.app"
  cp "$WORK/copied" "$WORK/inbox/cq-art.app"
  wait_until 10 "cp-art.app, written under its name, was not announced" announced_once cp-art.app
  wait_until 10 "cq-art.app, copied in, was not announced" announced_once cq-art.app
  stop_watch
  announced_once cp-art.app && announced_once cq-art.app || fail "announced twice: $(cat "$WORK/log")"
  RECORD_SLEEP=5 start_watch
  save tt-art.app artist "together" "" "" "" tt
  wait_until 10 "the command for tt-art.app did not start" grep -qsx tt-art.app "$WORK/started"
  kill -TERM "$watcher" "$(ps -o pid= --ppid "$watcher" | tr -d " ")"
  wait "$watcher" || fail "SIGTERM with its command: the watch ended with $?"
  grep -q "tt-art.app: bash ended with signal 15 .*; to be run again at the next start$" \
    "$WORK/watch.err" || fail "the stop's message: $(tail -1 "$WORK/watch.err")"
  start_watch
  wait_until 10 "tt-art.app was not run again at the next start" announced_once tt-art.app
  stop_watch
}

# The default state file: $XDG_STATE_HOME/quindle-inbox/DIR-HASH, 0600 in a folder of 0700.
default_state() {
  mkdir "$WORK/inbox"
  XDG_STATE_HOME=$WORK/xdg "$INBOX" watch "$WORK/inbox" -- bash "$RECORD_SCRIPT" &
  watcher=$!
  echo "$watcher" >>"$WATCHERS"
  save st-art.app artist "state" "" "" "" st
  wait_until 10 "st-art.app was not announced" announced_once st-art.app
  stop_watch
  local files
  files=$(cd "$WORK/xdg" && find . -type f)
  [[ $files =~ ^\./quindle-inbox/inbox-[0-9a-f]{16}$ ]] || fail "the state files: $files"
  [ "$(stat -c %a "$WORK/xdg/quindle-inbox")" = 700 ] &&
    [ "$(stat -c %a "$WORK/xdg/$files")" = 600 ] ||
    fail "the state's modes: $(ls -la "$WORK/xdg/quindle-inbox")"
}

each_at_once ${ONLY:-twenty_at_once fails_twice term_and_restart written_in_place default_state}
echo PASS
