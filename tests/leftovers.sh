#!/usr/bin/env bash
# A test run leaves nothing behind. ctest gives every test of the run one temporary directory
# (TMPDIR, and TMUX_TMPDIR for tmux's sockets): `start` empties it before the run; `check`, after
# the run, fails on each file left in it and on each process still carrying it in its
# environment (a pane's shell, a sleep, a program that outlived its test), and removes them.
# Other runs on the machine, with their own directories, are not touched.
#
#   leftovers.sh start|check DIRECTORY
set -uo pipefail
mode=$1
dir=$2

if [ "$mode" = start ]; then
  rm -rf "$dir"
  mkdir -p "$dir"
  exit 0
fi

left=0
# The command substitution's own shell and grep are gone when it returns: what is still there
# besides this shell is left over.
pids=$(grep -lszFx -- "TMPDIR=$dir" /proc/[0-9]*/environ | cut -d/ -f3)
for pid in $pids; do
  [ "$pid" != $$ ] && kill -0 "$pid" 2>/dev/null || continue
  echo "left running: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  kill -KILL "$pid" 2>/dev/null
  left=1
done
files=$(find "$dir" -mindepth 1 2>/dev/null | head -n 20)
if [ -n "$files" ]; then
  echo "left in $dir:"
  echo "$files"
  chmod -R u+rwx "$dir" 2>/dev/null
  find "$dir" -mindepth 1 -delete 2>/dev/null
  left=1
fi
[ $left = 0 ] || exit 1
echo "nothing left behind"
