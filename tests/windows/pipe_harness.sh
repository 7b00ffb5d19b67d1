#!/usr/bin/env bash
# The Windows program under wine in a terminal, as the end-to-end tests start the Linux program.
# Wine's console shows escape sequences written to it mangled (it counts their bytes as cells),
# but the program's output into a pipe reaches the terminal untouched, while its keys still come
# from wine's console on the terminal: so the output goes through cat, with the terminal's output
# processing off, so that a line feed arrives as the program wrote it, as a Windows console that
# takes escape sequences would show it. The exit status is the program's.
#
#   pipe_harness.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -uo pipefail

here=$(dirname "$(realpath "$0")")
settings=$(stty -g)
stty -opost
bash "$here/wine_run.sh" "$@" | cat
status=${PIPESTATUS[0]}
stty "$settings"
exit "$status"
