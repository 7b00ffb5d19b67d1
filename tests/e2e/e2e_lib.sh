# Shared by the end-to-end tests: the built program in a pane of a private tmux server, typed into
# and read as a user would. Every wait is on what the pane shows (or on a file the pane's shell
# writes), with a bound. On every way out the server is killed, its socket and the work directory
# removed, and any process the test's panes left (one that ignored the hangup) ended.
#
#   source "$(dirname "$0")/e2e_lib.sh" "$1"  # sets $PROGRAM (the built program) and $WORK
#   start_program [COLUMNS ROWS]      # the program in a fresh 80x25 (or COLUMNS x ROWS) pane, on a
#                                     # fresh server; its status goes to $STATUS, its stderr to
#                                     # $WORK/stderr. Set for the call, when needed:
#       PROGRAM_ARGS                  #   its arguments
#       IN                            #   its working directory ($WORK)
#       PANE_TERM, PANE_COLORTERM     #   TERM and COLORTERM (tmux-256color, truecolor; empty: unset)
#       RUN                           #   the shell line that runs it ("$PROGRAM" $PROGRAM_ARGS)
#       STDERR_SHOWN=1                #   its stderr on the terminal as well as in $WORK/stderr
#       PRELUDE, AFTER                #   shell lines run in the pane before it / after its end
#       JOB_CONTROL=1                 #   a job of a shell with job control: a stop (status 148)
#                                     #   writes $WORK/stopped; a line into $WORK/resume runs fg
#       HOLD=1                        #   the pane waits for `release_program` before starting it
#                                     #   (to type ahead: the terminal echoes what waits for it)
#   each_at_once COMMAND...          # runs each command (a function and its arguments) at once,
#                                     # each with a pane and $WORK of its own
#   new_server SESSION COLUMNS ROWS [COMMAND]  # a fresh private server, for a test's own panes
#   t ARGS...                         # tmux on the test's server
#   keys KEY... / text TEXT           # keys (tmux names) / literal text typed into the pane
#   fields TEXT...                    # each text typed into a field and ended with Enter
#   screen / screen_sgr / row N       # the pane as text / with colours as SGR / its row N (1-based)
#   wait_for TEXT [SECONDS]           # until the pane shows TEXT (10 s); fails otherwise
#   wait_for_match REGEX [SECONDS]    # until a line of the pane matches REGEX
#   wait_until SECONDS WHAT COMMAND.. # until COMMAND succeeds; after SECONDS fails with WHAT
#   settled_screen                    # the pane once it has stopped changing
#   highlighted ITEM [PANE]           # true when menu item ITEM (1 to 3) is on the highlight's red
#   wait_for_highlight ITEM [SECONDS] # until it is
#   wait_for_menu                     # the menu is up: the title's fade and pause over
#   apply_as_artist HANDLE ABBR       # from the menu, the artist's form answered
#   wait_status [SECONDS]             # until the program has ended; prints its exit status
#   wait_read PID BYTES_BEFORE COUNT  # until process PID has read COUNT more bytes (read_bytes)
#   program_pid, pane_pid, pane_tty, pane_flag FORMAT, process_state PID, output_tail [BYTES]
#   expect_settings_restored          # the pane's terminal settings after the program as before
#   fail MESSAGE                      # prints MESSAGE, the pane and the program's stderr; exits 1
#   expect_mistakes COMMAND...        # for each line "STATUS|PATTERN|ARGS" on stdin: COMMAND ARGS
#                                     # ends with STATUS, one line on stderr naming PATTERN

export LC_ALL=C.UTF-8
PROGRAM=$(readlink -f "$1")
WORK=$(mktemp -d)
STATUS=$WORK/status
E2E_SOCKET=
E2E_MARK=$WORK
E2E_CONF=$WORK/tmux.conf
e2e_servers=0
# Set before the first pane starts, so no key typed early waits for a sequence to finish.
echo "set -s escape-time 0" >"$E2E_CONF"

t() { tmux -S "$E2E_SOCKET" "$@"; }

stop_server() {
  [ -n "$E2E_SOCKET" ] || return 0
  tmux -S "$E2E_SOCKET" kill-server 2>/dev/null || true
  # tmux 3.3 leaves its socket behind on kill-server.
  rm -f "$E2E_SOCKET"
  E2E_SOCKET=
}

# The processes of this test's servers that are still there: the server's environment, which its
# panes inherit, carries the mark.
e2e_processes() {
  { grep -lszFx -- "QUINDLE_E2E_SERVER=$E2E_MARK" /proc/[0-9]*/environ || true; } | cut -d/ -f3
}

e2e_cleanup() {
  stop_server
  local pids
  pids=$(e2e_processes)
  if [ -n "$pids" ]; then
    # shellcheck disable=SC2086 # a list of pids
    kill -KILL $pids 2>/dev/null
    for _ in $(seq 50); do
      [ -n "$(e2e_processes)" ] || break
      sleep 0.1
    done
  fi
  chmod -R u+rwx "$E2E_MARK" 2>/dev/null
  rm -rf "$E2E_MARK"
}
trap e2e_cleanup EXIT

new_server() {
  stop_server
  E2E_SOCKET=$WORK/tmux-$((e2e_servers += 1))
  env QUINDLE_E2E_SERVER="$E2E_MARK" tmux -S "$E2E_SOCKET" -f "$E2E_CONF" \
    new-session -d -s "$1" -x "$2" -y "$3" ${4:+"$4"}
}

start_program() {
  local columns=${1:-80} rows=${2:-25} run
  rm -f "$STATUS" "$WORK/stderr" "$WORK/output" "$WORK/go" "$WORK/resume" "$WORK/stopped" \
    "$WORK/stty-before" "$WORK/stty-after"
  mkfifo "$WORK/resume"
  run=${RUN:-'"$PROGRAM" '"${PROGRAM_ARGS:-}"}
  if [ -n "${STDERR_SHOWN:-}" ]; then
    # Through tee, which the shell waits for: $WORK/stderr is whole once $STATUS is there.
    run="{ $run 2>&1 >&3 3>&- | tee \"\$WORK/stderr\" >&2 3>&-; } 3>&1; status=\${PIPESTATUS[0]}"
  else
    run="$run 2>\"\$WORK/stderr\"; status=\$?"
  fi
  # The pane's shell keeps the terminal settings from before the start, to compare after. It
  # stays once the program has ended, so the last picture can be read, until the test ends.
  cat >"$WORK/run.sh" <<EOF
PROGRAM='$PROGRAM'
WORK='$WORK'
for _ in \$(seq 500); do [ -e "\$WORK/go" ] && break; sleep 0.02; done
cd '${IN:-$WORK}' || exit
${PRELUDE:-}
${JOB_CONTROL:+set -m}
stty -a >"\$WORK/stty-before"
$run
while [ -n "${JOB_CONTROL:-}" ] && [ \$status = 148 ]; do
  echo stopped >"\$WORK/stopped"
  read -r _ <"\$WORK/resume"
  fg >/dev/null
  status=\$?
done
${AFTER:-}
echo \$status >"\$WORK/status.tmp"
stty -a >"\$WORK/stty-after"
mv "\$WORK/status.tmp" "\$WORK/status"
exec tail -f /dev/null --pid=$$ -s 0.2
EOF
  local environment=(TERM="${PANE_TERM:-tmux-256color}")
  if [ -n "${PANE_COLORTERM-truecolor}" ]; then
    environment+=(COLORTERM="${PANE_COLORTERM-truecolor}")
  else
    environment=(-u COLORTERM "${environment[@]}")
  fi
  new_server e2e "$columns" "$rows" "env ${environment[*]@Q} bash ${WORK@Q}/run.sh"
  # The pane keeps its size (and takes resize-window) without a client attached.
  t set -g window-size manual
  t pipe-pane -t e2e -o "cat >>${WORK@Q}/output"
  [ -n "${HOLD:-}" ] || release_program
}

release_program() { touch "$WORK/go"; }

# Runs each command given (a string: a function and its arguments) at once, each in a subshell
# with a work directory, and so a pane, of its own; then shows what each printed, and fails if
# any failed.
each_at_once() {
  local command words pids=() i failed=()
  for command in "$@"; do
    read -ra words <<<"$command"
    mkdir "$WORK/each-${#pids[@]}"
    (
      WORK=$WORK/each-${#pids[@]}
      STATUS=$WORK/status E2E_SOCKET=
      trap stop_server EXIT
      "${words[@]}"
    ) >"$WORK/each-${#pids[@]}.log" 2>&1 &
    pids+=("$!")
  done
  for i in "${!pids[@]}"; do
    wait "${pids[i]}" || failed+=("$i")
  done
  for i in "${!pids[@]}"; do
    [ -s "$WORK/each-$i.log" ] || continue
    echo "--- ${*:i+1:1}:"
    cat "$WORK/each-$i.log"
  done
  [ ${#failed[@]} = 0 ] || fail "${#failed[@]} of the $# runs at once failed (above):" \
    "$(for i in "${failed[@]}"; do printf '%s; ' "${*:i+1:1}"; done)"
}

keys() { t send-keys -t e2e "$@"; }
text() { t send-keys -t e2e -l -- "$1"; }
# In one tmux command: the texts and Enters arrive in order, with no round trips between.
fields() {
  local answer command=()
  for answer in "$@"; do
    [ -z "$answer" ] || command+=(send-keys -t e2e -l -- "$answer" \;)
    command+=(send-keys -t e2e Enter \;)
  done
  t "${command[@]:0:${#command[@]}-1}"
}

screen() { t capture-pane -p -t e2e; }
screen_sgr() { t capture-pane -p -e -t e2e; }
row() { t capture-pane -p -t e2e -S $(($1 - 1)) -E $(($1 - 1)); }

fail() {
  echo "FAIL: $*"
  if [ -n "$E2E_SOCKET" ]; then
    echo "--- the pane:"
    screen 2>/dev/null
  fi
  [ -s "$WORK/stderr" ] && { echo "--- stderr:"; cat "$WORK/stderr"; }
  exit 1
}

expect_mistakes() {
  local status pattern args got
  while IFS='|' read -r status pattern args; do
    # shellcheck disable=SC2086 # the arguments split as the table writes them
    "$@" $args >"$WORK/mistake.out" 2>"$WORK/mistake.err" </dev/null && got=0 || got=$?
    [ "$got" = "$status" ] || fail "$* $args: status $got, not $status: $(cat "$WORK/mistake.err")"
    [ "$(wc -l <"$WORK/mistake.err")" = 1 ] && grep -q -- "$pattern" "$WORK/mistake.err" ||
      fail "$* $args: stderr is not one line naming '$pattern': $(cat "$WORK/mistake.err")"
  done
  rm -f "$WORK/mistake.out" "$WORK/mistake.err"
}

# Microseconds since the epoch.
now_us() { echo "${EPOCHREALTIME/./}"; }

# Whether the command comes true within that many seconds, tried every 20 ms.
within() {
  local seconds=$1
  shift
  local deadline=$(($(now_us) + seconds * 1000000))
  until "$@"; do
    (($(now_us) < deadline)) || return 1
    sleep 0.02
  done
}

wait_until() {
  local seconds=$1 what=$2
  shift 2
  within "$seconds" "$@" || fail "$what (waited $seconds s)"
}

shows() { [[ $(screen 2>/dev/null) == *"$1"* ]]; }
shows_match() { grep -q -- "$1" <<<"$(screen 2>/dev/null)"; }
wait_for() { wait_until "${2:-10}" "the pane never showed \"$1\"" shows "$1"; }
wait_for_match() { wait_until "${2:-10}" "no line of the pane matched '$1'" shows_match "$1"; }

settled_screen() {
  local before now
  before=$(screen)
  for _ in $(seq 100); do
    sleep 0.05
    now=$(screen)
    [ "$now" = "$before" ] && break
    before=$now
  done
  printf '%s\n' "$now"
}

# The item's row shows "apply" on the red background of the highlight (AA0000, or the terminal's
# own red in 256 or 16 colours).
highlighted() {
  local line esc=$'\e'
  line=$(t capture-pane -p -e -t "${2:-e2e}" -S $((15 + $1)) -E $((15 + $1)) 2>/dev/null)
  grep -qE "(48;2;170;0;0|\[48;5;124|\[41)m((${esc}\[[0-9;]*m)| )*apply" <<<"$line"
}
wait_for_highlight() { wait_until "${2:-10}" "menu item $1 is not highlighted" highlighted "$1"; }
# The menu is up: the title (the menu with a hint, faded in) has given way to the menu picture.
menu_up() { highlighted 1 && ! shows "press [esc] to exit"; }
wait_for_menu() { wait_until 15 "the menu did not come up" menu_up; }

# From the menu, the artist's form answered: the handle $1 and the abbreviation $2, every other
# answer left empty, each ended with Enter.
apply_as_artist() {
  wait_for_menu
  keys Enter
  wait_for "handle -"
  fields "$1" "" "" "" "$2" "" "" "" "" ""
  wait_for "why do you want to join quindle?"
  fields "" "" "" ""
}

ended() { [ -f "$STATUS" ]; }
wait_status() {
  wait_until "${1:-10}" "the program did not end" ended
  cat "$STATUS"
}

# Bytes process $1 has read so far.
read_bytes() {
  local key value
  while read -r key value; do
    [ "$key" = rchar: ] && { echo "$value"; return; }
  done 2>/dev/null <"/proc/$1/io"
}
has_read() {
  local bytes
  bytes=$(read_bytes "$1") && [ -n "$bytes" ] && ((bytes >= $2 + $3))
}
wait_read() {
  [ -n "$1" ] || fail "no program to watch"
  wait_until 5 "the program did not read the $3 bytes typed" has_read "$@"
}

# The last bytes the program wrote, escapes shown as ESC.
output_tail() { tail -c "${1:-200}" "$WORK/output" | sed 's/\x1b/ESC/g'; }

pane_pid() { t display -p -t e2e '#{pane_pid}'; }
pane_flag() { t display -p -t e2e "#{$1}"; }
pane_tty() { t display -p -t e2e '#{pane_tty}'; }
# The program's process: the child of the pane's shell (from /proc, so no procps is needed).
program_pid() {
  local parent stat pid comm ppid
  parent=$(pane_pid)
  for stat in /proc/[0-9]*/stat; do
    read -r pid comm _ ppid _ 2>/dev/null <"$stat" || continue
    [ "$ppid" = "$parent" ] && [ "$comm" = "(quindle-apply)" ] && { echo "$pid"; return; }
  done
}
# A process's state letter (R, S, T for stopped, ...).
process_state() { read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" && echo "$state"; }

expect_settings_restored() {
  diff "$WORK/stty-before" "$WORK/stty-after" >/dev/null ||
    fail "terminal settings differ after the program: $(diff "$WORK/stty-before" "$WORK/stty-after")"
}
