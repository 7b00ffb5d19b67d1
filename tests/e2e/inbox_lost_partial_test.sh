#!/usr/bin/env bash
# A partial application that cannot be saved in an inbox is not lost without a word: 3 answers,
# then Ctrl-C or a hang-up, past a file size limit (ulimit -f 0) or on a full inbox file system.
# With the terminal there (Ctrl-C) the program ends as a failed save does: the report on the
# screen, the text on stderr, the error number as status. Either way the system's log gets one
# line (identifier quindle-apply, priority user.err) with the error and the number of answers
# lost, none of the answers, and nothing is left in the inbox.
# The log is the real syslog(3) path: the test runs in a mount namespace of its own whose /dev
# is a small tmpfs with the host's devices bound in, and whose /dev/log is a socket the test
# listens on; nothing of the host's /dev or log is touched.
set -euo pipefail

if [ -z "${QUINDLE_PRIVATE_DEV:-}" ]; then
  skip() {
    echo "SKIP: $*"
    exit 77
  }
  [ "${QUINDLE_PROGRAM_SYSTEM:-}" != windows ] || skip "Windows has no system log to write to"
  [ "$(id -u)" = 0 ] || skip "needs root, for a mount namespace with a /dev/log of its own"
  for tool in unshare python3 tmux; do command -v "$tool" >/dev/null || skip "no $tool"; done
  exec env QUINDLE_PRIVATE_DEV=1 unshare --mount --propagation private bash "$0" "$@"
fi

# This namespace's /dev: the devices a terminal program, tmux and the shell use, bound from the
# host's, shared memory as it is, pseudo-terminals of its own (a devpts instance of its own, its
# ptmx the one to open), and room for the log's socket.
dev=$(mktemp -d "${TMPDIR:-/tmp}/quindle-dev.XXXXXX")
mount -t tmpfs -o mode=0755,size=64k tmpfs "$dev"
for node in null zero full random urandom tty; do
  touch "$dev/$node"
  mount --bind "/dev/$node" "$dev/$node"
done
mkdir "$dev/pts" "$dev/shm"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$dev/pts"
ln -s pts/ptmx "$dev/ptmx"
mount --rbind /dev/shm "$dev/shm"
ln -s /proc/self/fd "$dev/fd"
ln -s /proc/self/fd/0 "$dev/stdin"
ln -s /proc/self/fd/1 "$dev/stdout"
ln -s /proc/self/fd/2 "$dev/stderr"
mount --move "$dev" /dev
rmdir "$dev"

source "$(dirname "$0")/e2e_lib.sh" "$1"
log=$WORK/syslog
listener=
finish() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  umount -l "$WORK/full" 2>/dev/null || true
  e2e_cleanup
}
trap finish EXIT
# The log: every datagram sent to /dev/log, one a line.
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind("/dev/log")
open(sys.argv[1] + ".ready", "w").close()
with open(sys.argv[1], "ab", buffering=0) as log:
    while True:
        log.write(s.recv(65536).rstrip(b"\0\n") + b"\n")
' "$log" &
listener=$!
wait_until 5 "the log's socket did not open" test -e "$log.ready"
touch "$log"

# A full file system for the inbox: 16 KiB, filled.
mkdir "$WORK/full"
mount -t tmpfs -o size=16k tmpfs "$WORK/full"
head -c 65536 /dev/zero >"$WORK/full/filler" 2>/dev/null || true
mkdir "$WORK/full/inbox" 2>/dev/null || fail "no room even for the inbox's directory"

# how (ctrl-c, hang-up), where (limited: ulimit -f 0; full), the error number and its text.
while read -r how where error text; do
  case=$how/$where
  inbox=$WORK/full/inbox
  # The limit for the program alone: the pane's shell still writes its status.
  printf '%s\n' "exec \"\$1\" --inbox \"\$2\"" >"$WORK/run-in-inbox.sh"
  if [ "$where" = limited ]; then
    inbox=$WORK/limited
    mkdir -p "$inbox"
    printf '%s\n' "ulimit -f 0" "exec \"\$1\" --inbox \"\$2\"" >"$WORK/run-in-inbox.sh"
  fi
  : >"$log"
  RUN="bash ${WORK@Q}/run-in-inbox.sh \"\$PROGRAM\" ${inbox@Q}" STDERR_SHOWN=1 start_program
  wait_for_menu
  keys Down Down Enter
  wait_for "bbs name -"
  fields "secret board" "secret sysop"
  text "secret name" # the field being typed in is an answer too
  wait_for "secret name"
  if [ "$how" = ctrl-c ]; then
    keys C-c
    wait_until 10 "$case: the program did not end after Ctrl-C" ended
    status=$(cat "$STATUS")
    [ "$status" = "$error" ] || fail "$case: status $status, not $error"
    report="Runtime error $error at WritePartialApplicationFile."
    screen | grep -qx -- "$report" || fail "$case: the report is not on the screen"
    grep -qxF "$report" "$WORK/stderr" &&
      grep -qxF "│ sysop's real name .... secret name" "$WORK/stderr" ||
      fail "$case: stderr is not the report and the partial text: $(cat "$WORK/stderr")"
  else
    pid=$(program_pid)
    t kill-server
    wait_until 10 "$case: the program still runs after the hang-up" \
      bash -c "! kill -0 $pid 2>/dev/null"
  fi
  # The program's lines (tmux's utempter logs to the same socket).
  wait_until 5 "$case: nothing was logged" grep -q " quindle-apply\[" "$log"
  grep " quindle-apply\[" "$log" >"$WORK/logged"
  line="quindle-apply\[[0-9]+\]: a partial application could not be saved in the inbox, 3"
  line+=" answers lost: Runtime error $error at WritePartialApplicationFile \($text\)$"
  [ "$(wc -l <"$WORK/logged")" = 1 ] && grep -Eq "^<11>.* $line" "$WORK/logged" ||
    fail "$case: the log is not the one line expected: $(cat "$log")"
  ! grep -q secret "$log" || fail "$case: the log holds answers: $(cat "$log")"
  [ -z "$(ls -A "$inbox")" ] || fail "$case: left in the inbox: $(ls -A "$inbox")"
  echo "ok: $case: $(cut -d' ' -f5- "$WORK/logged")"
done <<'CASES'
ctrl-c limited 27 File too large
hang-up limited 27 File too large
ctrl-c full 101 No space left on device
hang-up full 101 No space left on device
CASES
echo PASS
