#!/usr/bin/env bash
# quindle-inbox watch stopped by SIGTERM while its command does not end: it waits 30 s for it,
# then kills it, logs so and ends with 0; the next start runs the command for that file again.
# (A load test: it waits the real 30 s.)
source "$(dirname "$0")/../e2e/e2e_lib.sh" "$1"
source "$(dirname "$0")/../e2e/app_files.sh"
INBOX=$(dirname "$PROGRAM")/quindle-inbox
[ -x "$INBOX" ] || fail "no $INBOX"
export WORK
watcher=
trap '[ -z "$watcher" ] || kill $watcher 2>/dev/null; e2e_cleanup' EXIT

mkdir "$WORK/inbox"
# A command that never ends on its own; its pid noted.
"$INBOX" watch --state "$WORK/state" "$WORK/inbox" -- \
  bash -c 'echo $$ >"$WORK/command.pid"; exec sleep 600' sh 2>"$WORK/watch.err" &
watcher=$!
app_file artist "stuck" "" "" "" st >"$WORK/inbox/.quindle-apply-1-1.tmp"
mv "$WORK/inbox/.quindle-apply-1-1.tmp" "$WORK/inbox/st-art.app"
wait_until 10 "the command did not start" test -s "$WORK/command.pid"
command_pid=$(cat "$WORK/command.pid")

start=$SECONDS
kill -TERM "$watcher"
status=0
wait "$watcher" || status=$?
watcher=
took=$((SECONDS - start))
[ "$status" = 0 ] || fail "SIGTERM: the watch ended with $status: $(cat "$WORK/watch.err")"
[ "$took" -ge 29 ] && [ "$took" -le 40 ] || fail "the watch ended after $took s, not 30"
! kill -0 "$command_pid" 2>/dev/null || fail "the command is still running"
grep -q "st-art.app: bash still running after 30 s: killed, to be run again at the next start" \
  "$WORK/watch.err" || fail "the watch logged: $(cat "$WORK/watch.err")"

# Started again, it runs the command for that file once more.
"$INBOX" watch --state "$WORK/state" "$WORK/inbox" -- \
  bash -c 'basename "$1" >>"$WORK/announced"' sh 2>>"$WORK/watch.err" &
watcher=$!
wait_until 10 "st-art.app was not announced again" grep -qsx st-art.app "$WORK/announced"
kill -TERM "$watcher"
status=0
wait "$watcher" || status=$?
watcher=
[ "$status" = 0 ] || fail "the second watch ended with $status"
echo PASS
