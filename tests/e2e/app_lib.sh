# Shared by the end-to-end tests that use the program as a candidate would: a private tmux
# server, a work directory removed at the end, and waiting for what the pane shows.
#
#   source app_lib.sh PROGRAM NAME    # sets $prog, $sock (quindle-NAME-PID) and $work
#   fail MESSAGE                      # prints the pane and exits 1
#   screen                            # the pane as text
#   wait_for TEXT                     # up to 10 s, until the pane shows TEXT
#   highlighted ITEM                  # true when menu item ITEM (1 to 3) is on red
#   wait_for_highlight ITEM           # up to 10 s, until it is
#   fields TEXT...                    # types each text into a field and ends it with Enter

export LC_ALL=C.UTF-8
prog=$(realpath "$1")
sock=quindle-$2-$$
work=$(mktemp -d)
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  tmux -L "$sock" capture-pane -p 2>/dev/null || true
  exit 1
}

screen() { tmux -L "$sock" capture-pane -p; }

wait_for() {
  for ((i = 0; i < 200; i++)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "no \"$1\" on the screen"
}

# The item's row shows "apply" on the red background of the highlight (AA0000).
highlighted() {
  local row=$((16 + $1 - 1)) esc=$'\e'
  tmux -L "$sock" capture-pane -p -e -S "$row" -E "$row" |
    grep -qE "48;2;170;0;0m((${esc}\[[0-9;]*m)| )*apply"
}

wait_for_highlight() {
  for ((i = 0; i < 200; i++)); do
    highlighted "$1" && return 0
    sleep 0.05
  done
  fail "menu item $1 is not highlighted"
}

fields() {
  for text in "$@"; do
    [ -n "$text" ] && tmux -L "$sock" send-keys -l -- "$text"
    tmux -L "$sock" send-keys Enter
  done
}
