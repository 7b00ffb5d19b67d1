#!/usr/bin/env bash
# The peak memory of a whole run: the program started in an 80x25 tmux pane, one artist
# application typed through and saved, back to the menu, Escape. Each run's peak resident set size
# is the kernel's (ru_maxrss, through bench/max_rss.cpp); the median of the runs is printed against
# the release's limit of 1.2 MiB.
#
#   release_memory.sh PROGRAM MAX_RSS [RUNS]
set -euo pipefail

helper=$(realpath "$2")
runs=${3:-5}
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh" "$1"
cd "$WORK"

sizes=()
for ((run = 1; run <= runs; run++)); do
  rm -f rss.txt ./*.app
  RUN="$helper $WORK/rss.txt \"\$PROGRAM\"" start_program
  wait_for_menu
  keys Enter
  wait_for "handle -"
  fields "pixel ghost" "ann lee" "17" "01-02-79" "pg" "555-0101" "555-0102" "3" "12" "ansi"
  wait_for "why do you want to join quindle?"
  fields "i draw" "a lot" "" "please"
  wait_for "app saved as pg-art.app"
  keys Space
  wait_for_highlight 1
  keys Escape
  status=$(wait_status 10)
  [ "$status" = 0 ] || fail "run $run ended with status $status"
  [ -s pg-art.app ] || fail "run $run saved no pg-art.app"
  sizes+=("$(cat rss.txt)")
  stop_server
done

sorted=$(printf '%s\n' "${sizes[@]}" | sort -n)
median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
# The limit is the release binary's (static, stripped); a development build, with its debug
# information and shared libraries, is measured beside it only to compare (RELEASE_LIMIT=no).
if [ "${RELEASE_LIMIT:-yes}" = yes ]; then
  verdict="the release limit is 1228 KiB (1.2 MiB): $([ "$median" -le 1228 ] && echo within || echo over)"
else
  verdict="a development build, to compare (the 1.2 MiB limit is the release's)"
fi
printf '%-24s peak RSS median %d KiB (%.2f MiB) of %d runs [%s]; %s\n' \
  "$1" "$median" "$(awk "BEGIN { print $median / 1024 }")" "$runs" \
  "$(tr '\n' ' ' <<<"$sorted" | sed 's/ $//')" "$verdict"
