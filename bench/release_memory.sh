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
source "$(dirname "$0")/../tests/e2e/app_lib.sh" "$1" memory
cd "$work"

sizes=()
for ((run = 1; run <= runs; run++)); do
  rm -f rss.txt rc.txt ./*.app
  tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
    "env TERM=tmux-256color COLORTERM=truecolor $helper $work/rss.txt $prog 2>err.txt; \
     echo \$? >rc.txt; sleep 600"
  tmux -L "$sock" set -g escape-time 10
  wait_for "apply as an artist"
  wait_for_highlight 1
  tmux -L "$sock" send-keys Enter
  wait_for "handle -"
  fields "pixel ghost" "ann lee" "17" "01-02-79" "pg" "555-0101" "555-0102" "3" "12" "ansi"
  wait_for "why do you want to join quindle?"
  fields "i draw" "a lot" "" "please"
  wait_for "app saved as pg-art.app"
  tmux -L "$sock" send-keys Space
  wait_for_highlight 1
  tmux -L "$sock" send-keys Escape
  for ((i = 0; i < 200; i++)); do [ -s rc.txt ] && break; sleep 0.05; done
  [ "$(cat rc.txt 2>/dev/null)" = 0 ] || fail "run $run ended with status $(cat rc.txt 2>/dev/null)"
  [ -s pg-art.app ] || fail "run $run saved no pg-art.app"
  sizes+=("$(cat rss.txt)")
  tmux -L "$sock" kill-server
done

sorted=$(printf '%s\n' "${sizes[@]}" | sort -n)
median=$(sed -n "$(((runs + 1) / 2))p" <<<"$sorted")
printf '%-24s peak RSS median %d KiB (%.2f MiB) of %d runs [%s]; the release limit is 1228 KiB (1.2 MiB): %s\n' \
  "$1" "$median" "$(awk "BEGIN { print $median / 1024 }")" "$runs" \
  "$(tr '\n' ' ' <<<"$sorted" | sed 's/ $//')" "$([ "$median" -le 1228 ] && echo within || echo over)"
