# Shared by the terminal end-to-end tests: the program in a pane of a private tmux server, with
# the pane kept after the program ends so its last picture and exit status can be read.
#
#   source terminal_lib.sh PROGRAM
#   start_program COLUMNS ROWS        # the program in a fresh pane; its status goes to $STATUS
#                                     # ($PROGRAM_ARGS, when set, are its arguments)
#                                     # ($PRELUDE, when set, runs in the pane's shell first,
#                                     # $AFTER in it once the program has ended)
#   wait_for TEXT [SECONDS]           # until the pane shows TEXT (a grep pattern)
#   wait_status [SECONDS]             # until the program has ended; prints its exit status
#   apply_as_artist HANDLE ABBR       # from the menu, the artist's form answered
#   screen / screen_sgr               # the pane as text / with its colours as SGR sequences
#   fail MESSAGE                      # prints the pane and exits 1

export LC_ALL=C.UTF-8
PROGRAM=$(readlink -f "$1")
SOCKET="qa-terminal-$$"
WORK=$(mktemp -d)
STATUS="$WORK/status"

cleanup() {
  tmux -L "$SOCKET" kill-server 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

t() { tmux -L "$SOCKET" "$@"; }

start_program() {
  local columns=$1 rows=$2
  rm -f "$STATUS"
  # The pane's shell keeps the terminal settings from before the start, to compare after.
  t kill-server 2>/dev/null
  rm -f "$WORK/resume" "$WORK/stopped"
  mkfifo "$WORK/resume"
  # With job control on (JOB_CONTROL=1) the program runs as a job of its own, as under an
  # interactive shell, so SIGTSTP can stop it; a line written to $WORK/resume then brings it
  # back with fg, as a user would.
  cat >"$WORK/run.sh" <<EOF
${PRELUDE:-}
${JOB_CONTROL:+set -m}
stty -a >"$WORK/stty-before"
"$PROGRAM" ${PROGRAM_ARGS:-} 2>"$WORK/stderr"
status=\$?
while [ -n "${JOB_CONTROL:-}" ] && [ \$status = 148 ]; do
  echo stopped >"$WORK/stopped"
  read -r _ <"$WORK/resume"
  fg >/dev/null
  status=\$?
done
${AFTER:-}
echo \$status >"$STATUS.tmp"
stty -a >"$WORK/stty-after"
mv "$STATUS.tmp" "$STATUS"
exec sleep 600
EOF
  t -f /dev/null new-session -d -s e2e -x "$columns" -y "$rows" \
    "env COLORTERM=truecolor TERM=tmux-256color bash $WORK/run.sh"
  t set -g escape-time 0
  t set -g window-size manual
  t pipe-pane -t e2e -o "cat >>$WORK/output"
}

# The last bytes the program wrote, escapes shown as ESC.
output_tail() { tail -c "${1:-200}" "$WORK/output" | sed 's/\x1b/ESC/g'; }

screen() { t capture-pane -p -t e2e; }
screen_sgr() { t capture-pane -p -e -t e2e; }
pane_pid() { t display -p -t e2e '#{pane_pid}'; }
# The program's process: the child of the pane's shell (from /proc, so no procps is needed).
program_pid() {
  local parent stat
  parent=$(pane_pid)
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm _ ppid _ <"$stat" 2>/dev/null || continue
    [ "$ppid" = "$parent" ] && [ "$comm" = "(quindle-apply)" ] && { echo "$pid"; return; }
  done
}
# A process's state letter (R, S, T for stopped, ...).
process_state() { read -r _ _ state _ <"/proc/$1/stat" && echo "$state"; }
pane_flag() { t display -p -t e2e "#{$1}"; }
pane_tty() { t display -p -t e2e '#{pane_tty}'; }

fail() {
  echo "FAIL: $*"
  echo "--- the pane:"
  screen
  [ -f "$WORK/stderr" ] && { echo "--- stderr:"; cat "$WORK/stderr"; }
  exit 1
}

wait_for() {
  local pattern=$1 seconds=${2:-10}
  local deadline=$((SECONDS + seconds))
  while ! screen | grep -q -- "$pattern"; do
    [ $SECONDS -ge $deadline ] && fail "the pane never showed '$pattern'"
    sleep 0.05
  done
}

wait_status() {
  local seconds=${1:-10}
  local deadline=$((SECONDS + seconds))
  while [ ! -f "$STATUS" ]; do
    [ $SECONDS -ge $deadline ] && fail "the program did not end within $seconds s"
    sleep 0.05
  done
  cat "$STATUS"
}

# The menu is up: its first item is drawn, the title's fade and pause are over.
wait_for_menu() {
  wait_for "apply as an artist" 15
  sleep 1
}

# From the menu, the artist's form answered: the handle $1 and the abbreviation $2, every other
# answer left empty, each ended with Enter.
apply_as_artist() {
  wait_for_menu
  t send-keys -t e2e Enter
  wait_for "handle -"
  local answer
  for answer in "$1" "" "" "" "$2" "" "" "" "" "" "" "" "" ""; do
    [ -n "$answer" ] && t send-keys -t e2e -l "$answer"
    t send-keys -t e2e Enter
    sleep 0.05
  done
}

# The terminal settings the pane's shell had before and after the program are the same.
expect_settings_restored() {
  diff "$WORK/stty-before" "$WORK/stty-after" >/dev/null ||
    fail "terminal settings differ after the program: $(diff "$WORK/stty-before" "$WORK/stty-after")"
}
