#!/usr/bin/env bash
# A save that fails ends the program with the runtime-error report on the terminal, on a fresh
# line below the picture, and the error number as exit code, and puts the application's text on
# stderr after the report, so what was typed is not lost: once on a full disk (a small tmpfs,
# when running as root), where the earlier file of that name stays as it was, and once where the
# file cannot be created (a directory without write permission, or for root, who may write there
# anyway, a directory in the file's place), and once past a file size limit (ulimit -f 0). No
# temporary file is left behind.
set -euo pipefail

source "$(dirname "$0")/e2e_lib.sh" "$1"

# Starts the program (or the command $2 that runs it) in directory $1 (where it saves), its stderr
# both on the terminal and in $WORK/stderr.
start() {
  IN=$1 RUN=${2:-} STDERR_SHOWN=1 start_program
  wait_for "apply as an artist"
}

# Waits for the program's end and checks its exit code ($1), the report on the screen and the
# report and application's text (lines $2...) on stderr.
expect_end() {
  local code=$1 status
  shift
  status=$(wait_status 10)
  [ "$status" = "$code" ] || fail "exit code $status, expected $code"
  local report="Runtime error $code at WriteApplicationFile."
  wait_for "$report"
  # The report is a line of its own: nothing of the picture is left beside it.
  screen | grep -qx -- "$report" || fail "the report shares its line with the picture"
  { echo "$report"; printf '%s\n' "$@"; } >"$WORK/err.expected"
  cmp "$WORK/err.expected" "$WORK/stderr" || {
    diff "$WORK/err.expected" "$WORK/stderr" || true
    fail "stderr is not the report and the application's text"
  }
}

# A full disk: a file system of 16 KiB, filled, with an earlier file of the artist's name.
full=$WORK/full
mkdir "$full"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=16k tmpfs "$full"; then
  unmount() { umount -l "$full" 2>/dev/null || true; e2e_cleanup; }
  trap unmount EXIT
  printf 'the earlier application\r\n' >"$full/fd-art.app"
  head -c 65536 /dev/zero >"$full/filler" 2>/dev/null || true
  full_disk=1
else
  echo "SKIP the full disk: mounting a small tmpfs needs root"
  full_disk=
fi

# A file that cannot be created.
locked=$WORK/locked
mkdir "$locked"
if [ "$(id -u)" = 0 ]; then
  mkdir "$locked/distro.app"
  code=21 # EISDIR
else
  chmod a-w "$locked"
  code=13 # EACCES
fi

full_disk_run() {
  start "$full"
  keys Enter
  wait_for "handle -"
  fields "pixel ghost" "ann lee" "17" "01-02-79" "fd" "555-0101" "" "3" "12" "ansi é ascii"
  wait_for "why do you want to join quindle?"
  fields "i draw" "" "" "please keep this"
  expect_end 101 \
    "┌──────────quindle! artist app" \
    "│ handle ........... pixel ghost" \
    "│ real name ........ ann lee" \
    "│ age .............. 17" \
    "│ date of birth .... 01-02-79" \
    "│ 2-letter abbr .... fd" \
    "│ home phone # ..... 555-0101" \
    "│ data phone # ..... " \
    "│ years bbs'ing .... 3" \
    "│ years drawing .... 12" \
    "│ kinds of work .... ansi é ascii" \
    "│ why do you want to join quindle?:" \
    "│ -i draw" "│ -" "│ -" "│ -please keep this" \
    "└──────────quindle! artist app"
  [ "$(cat "$full/fd-art.app")" = $'the earlier application\r' ] ||
    fail "the earlier file was changed by the failed save"
  [ "$(ls -A "$full")" = $'fd-art.app\nfiller' ] || fail "left behind: $(ls -A "$full")"
}

locked_run() {
  start "$locked"
  keys Down Down Enter
  wait_for "bbs name -"
  fields "the dark side" "darth" "anakin" "45" "555-0199" "555-0200"
  wait_for "why do you want to join quindle?"
  fields "carry us" "" "" "ok"
  expect_end "$code" \
    "┌──────────quindle! distro app" \
    "│ bbs name ............. the dark side" \
    "│ sysop ................ darth" \
    "│ sysop's real name .... anakin" \
    "│ age of sysop ......... 45" \
    "│ sysop's home # ....... 555-0199" \
    "│ bbs phone # .......... 555-0200" \
    "│ why do you want to join quindle?:" \
    "│ -carry us" "│ -" "│ -" "│ -ok" \
    "└──────────quindle! distro app"
  [ "$(ls -A "$locked")" = distro.app ] || [ -z "$(ls -A "$locked")" ] ||
    fail "left behind: $(ls -A "$locked")"
}

# A file size limit (ulimit -f 0): the write fails with EFBIG, 27, whether the caller left SIGXFSZ
# as it is (as_is) or ignored it (ignored); the program is not killed by the signal in the middle
# of the save.
callers=(as_is ignored)
if [ "${QUINDLE_PROGRAM_SYSTEM:-}" = windows ]; then
  echo "SKIP the file size limit: a POSIX limit, which a Windows program has not (wine dies of it)"
  callers=()
fi
limited_run() {
  local caller=
  [ "$1" = ignored ] && caller="trap '' XFSZ"
  mkdir "$WORK/limited"
  printf '%s\n' "$caller" "ulimit -f 0" "exec $PROGRAM" >"$WORK/limited.sh"
  start "$WORK/limited" "bash $WORK/limited.sh"
  keys Down Down Enter
  wait_for "bbs name -"
  fields "tiny" "sysop" "" "" "" ""
  wait_for "why do you want to join quindle?"
  fields "" "" "" "no room"
  expect_end 27 \
    "┌──────────quindle! distro app" \
    "│ bbs name ............. tiny" \
    "│ sysop ................ sysop" \
    "│ sysop's real name .... " \
    "│ age of sysop ......... " \
    "│ sysop's home # ....... " \
    "│ bbs phone # .......... " \
    "│ why do you want to join quindle?:" \
    "│ -" "│ -" "│ -" "│ -no room" \
    "└──────────quindle! distro app"
  [ -z "$(ls -A "$WORK/limited")" ] || fail "left behind: $(ls -A "$WORK/limited")"
}

each_at_once ${full_disk:+full_disk_run} locked_run "${callers[@]/#/limited_run }"
echo "PASS"
