#!/usr/bin/env bash
# Runs a Windows program under wine in the wine prefix PREFIX, which is made on first use (tests
# start at once, so one of them makes it while the others wait). A wineserver that stays up a
# minute after the last program keeps each start quick: a fresh one takes seconds, a fresh prefix
# about four.
#
#   wine_run.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -euo pipefail

prefix=$(realpath -m "$1")
shift
export WINEPREFIX=$prefix
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Mono or Gecko while the prefix is made: nothing here uses them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

mkdir -p "$prefix"
{
  flock 9
  # A new wineserver gets wine's services started at once (wineboot, which makes the prefix
  # too when it is new), so that neither they nor the server keep the lock or a test's output
  # open while they stay up.
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot </dev/null >/dev/null 2>&1 9>&-
  fi
} 9>"$prefix.lock"
exec wine "$@"
