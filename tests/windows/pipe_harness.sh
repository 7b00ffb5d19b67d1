#!/usr/bin/env bash
# The Windows program under wine in a terminal, as the end-to-end tests start the Linux program.
# Wine's console shows escape sequences written to it mangled (it counts their bytes as cells),
# but the program's output into a pipe reaches the terminal untouched, while its keys still come
# from wine's console on the terminal: so the output goes through cat, with the terminal's output
# processing off, so that a line feed arrives as the program wrote it, as a Windows console that
# takes escape sequences would show it. What the program writes on stderr (only ever as it ends)
# follows once the output is through and the terminal's settings are back, as it would on the
# console. The exit status is the program's. The program refuses output into a pipe, as into
# `more`, unless told that this one leads to a terminal: QUINDLE_TEST_PIPE_TO_TERMINAL=1, set
# here unless the caller has set it (empty: the pipe of a user's `quindle-apply | more`).
#
#   pipe_harness.sh PREFIX PROGRAM.exe [ARGUMENTS...]
set -uo pipefail

here=$(dirname "$(realpath "$0")")
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
export QUINDLE_TEST_PIPE_TO_TERMINAL=${QUINDLE_TEST_PIPE_TO_TERMINAL-1}
settings=$(stty -g 2>/dev/null) && stty -opost # (no terminal: the program says it needs one)
# Wine leaves the terminal's signal keys on and turns SIGINT into the program's Ctrl-C: cat
# must not die of it.
bash "$here/wine_run.sh" "$@" 2>"$errors" | (trap '' INT QUIT && exec cat)
status=${PIPESTATUS[0]}
[ -z "$settings" ] || stty "$settings"
cat "$errors" >&2
exit "$status"
