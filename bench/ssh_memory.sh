#!/usr/bin/env bash
# The memory an SSH applicant's session takes on the server, with a hundred of them open at
# once on the menu: the real sshd with the deployment page's configuration (tests/e2e/ssh_lib.sh),
# and per session the sum of its processes (sshd's monitor and its unprivileged child, and the
# program), as proportional set size (shared pages split among their sharers) and as resident
# set size. Needs root, as the SSH tests do; says so otherwise.
#
#   bash bench/ssh_memory.sh PROGRAM [SESSIONS]
set -euo pipefail

sessions=${2:-100}
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh" "$1"
source "$(dirname "$0")/../tests/e2e/ssh_lib.sh" "$1"
trap 'e2e_cleanup; server_cleanup' EXIT
start_server

new_server bench 80 25
t set -g default-size 80x25
cat >"$tmp/client.sh" <<EOF
ssh -e none -tt ${ssh_options[*]@Q} $account@127.0.0.1
exec tail -f /dev/null --pid=$$ -s 0.2
EOF
programs() {
  local pid count=0
  for pid in $(server_processes); do
    [ "/proc/$pid/exe" -ef "$tmp/bin/quindle-apply" ] && count=$((count + 1))
  done
  echo "$count"
}
# Sixteen at a time, as the page lets at most twenty from one network block log in at once.
for ((n = 1; n <= sessions; n++)); do
  t new-window -d "env TERM=tmux-256color COLORTERM=truecolor bash $tmp/client.sh"
  ((n % 16 == 0 || n == sessions)) || continue
  end=$((SECONDS + 30))
  until (($(logged_in) >= n)); do
    ((SECONDS < end)) || fail "only $(logged_in) of $n sessions logged in"
    sleep 0.1
  done
done
end=$((SECONDS + 60))
until (($(programs) == sessions)); do
  ((SECONDS < end)) || fail "only $(programs) of $sessions programs run"
  sleep 0.2
done
sleep 5 # every program past its title, on the menu

# kB of a field of smaps_rollup (Pss, Rss) over the given pids.
sum_kb() {
  local field=$1 pid total=0 key value
  shift
  for pid in "$@"; do
    while read -r key value _; do
      [ "$key" = "$field:" ] && total=$((total + value))
    done <"/proc/$pid/smaps_rollup" 2>/dev/null || true
  done
  echo "$total"
}
mapfile -t all < <(server_processes)
program_pids=()
for pid in "${all[@]}"; do
  [ "/proc/$pid/exe" -ef "$tmp/bin/quindle-apply" ] && program_pids+=("$pid")
done
pss=$(sum_kb Pss "${all[@]}")
rss=$(sum_kb Rss "${all[@]}")
program_pss=$(sum_kb Pss "${program_pids[@]}")
listener_pss=$(sum_kb Pss "$sshd_pid")
per() { awk -v kb="$1" -v n="$sessions" 'BEGIN { printf "%.2f MB", kb / n / 1024 }'; }
echo "SSH sessions: $sessions open on the menu, ${#all[@]} processes besides sshd's listener" \
  "($(awk -v kb="$listener_pss" 'BEGIN { printf "%.1f MB", kb / 1024 }') PSS)"
echo "  per session: $(per "$pss") PSS ($(per "$program_pss") of it the program's)," \
  "$(per "$rss") RSS"
