#!/usr/bin/env bash
# The SSH service of docs/ssh-deployment.md (tests/e2e/ssh_lib.sh: the real sshd on loopback with
# the page's drop-in and login shell) against what would tie it up or lose an application, with
# the page's times made shorter (UnusedConnectionTimeout 3 s, the idle
# timeout 10 s, ClientAlive 3 s x 3: longer than the idle time, so that the program's own end comes
# first) so that the test takes a minute or two:
# - a temporary file a dead session left (a whole application, the beginning of one) takes its
#   name when the next applicant connects, readable by the readers;
# - 200 silent connections from 127.0.0.2 while twenty applicants from 127.0.1.3 all get in and
#   save, each file byte for byte its applicant's under the name its screen showed;
# - `ssh -N` is dropped after UnusedConnectionTimeout, and so is a client of its own making that
#   opens a session and asks for no command;
# - a client that stops reading (ssh stopped) while the program has output for it: the program
#   is ended by the idle timeout, its partial application kept, and the stopped client is dropped
#   in the time ClientAlive gives, leaving no process behind;
# - past a file size limit (`ulimit -f 0`, then `su` to the account, with SIGXFSZ as it is or
#   ignored) the save fails with status 27, the application's text on the terminal, nothing left.
# Only processes this test started are ever signalled.
set -euo pipefail

here=$(dirname "$0")
idle=10
unused=3
alive_interval=3
alive_count=3
server_edits=(
  "s/--idle-timeout 900/--idle-timeout $idle/"
  "s/UnusedConnectionTimeout .*/UnusedConnectionTimeout $unused/"
  "s/ClientAliveInterval .*/ClientAliveInterval $alive_interval/"
  "s/ClientAliveCountMax .*/ClientAliveCountMax $alive_count/"
)
source "$here/../e2e/e2e_lib.sh" "$1"
source "$here/../e2e/ssh_lib.sh" "$1"
source "$here/../e2e/app_files.sh"
command -v python3 >/dev/null || skip "no python3, for the silent connections"
/usr/bin/python3 -c 'import paramiko' 2>/dev/null ||
  skip "no Debian python3 with paramiko (python3-paramiko), for a client of its own making"
flooder=
client=
test_cleanup() {
  set +e
  [ -n "$flooder" ] && kill "$flooder" 2>/dev/null && wait "$flooder" 2>/dev/null
  [ -n "$client" ] && kill -CONT "$client" 2>/dev/null # the client this test stopped
  e2e_cleanup
  server_cleanup
}
trap test_cleanup EXIT
deadline=$((SECONDS + 240))

start_server
grep -qx "	UnusedConnectionTimeout $unused" "$tmp/sshd/quindle-apply.conf" &&
  grep -qx "	ClientAliveCountMax $alive_count" "$tmp/sshd/quindle-apply.conf" ||
  fail "the page's drop-in has no UnusedConnectionTimeout or ClientAlive lines to shorten"
run=$tmp/run
mkdir -m 700 "$run"

new_server qa 80 25
t set -g default-size 80x25

# connect ID SOURCE: window ID runs ssh from the address SOURCE; its status goes to rc.ID.
connect() {
  cat >"$run/client.$1.sh" <<EOF
ssh -e none -tt -b $2 ${ssh_options[*]@Q} $account@127.0.0.1
echo \$? >"$run/rc.$1.part" && mv "$run/rc.$1.part" "$run/rc.$1"
exec tail -f /dev/null --pid=$$ -s 0.2
EOF
  t new-window -d -n "$1" "env TERM=tmux-256color COLORTERM=truecolor bash $run/client.$1.sh"
}

# The ssh client running in window ID.
client_of() {
  local pane stat pid rest
  pane=$(t display -p -t "qa:$1" '#{pane_pid}')
  for stat in /proc/[0-9]*/stat; do
    read -r pid rest 2>/dev/null <"$stat" || continue
    [[ $rest == "(ssh) "* ]] && [ "$(cut -d' ' -f3 <<<"${rest#*) }")" = "$pane" ] &&
      echo "$pid" && return
  done
  return 0
}

# A distro applicant's answers: the six questions' and the four reason lines.
distro_answers() { printf '%s\n' "bbs $1" "sysop $1" "real $1" "$2" "555-0$1" "555-1$1" "r $1" "" "" "z $1"; }

# fill_in ID ANSWER-NUMBER: in window ID, from the menu through the distro form, its last Enter
# given.
fill_in() {
  local id=$1 answers i
  mapfile -t answers < <(distro_answers "$2" "$((10 + $2 % 90))")
  wait_screen "$id" "apply as an artist" || return 1
  t send-keys -t "qa:$id" Down Down Enter
  wait_screen "$id" "bbs name -" || return 1
  for ((i = 0; i < 6; i++)); do
    t send-keys -t "qa:$id" -l -- "${answers[i]}" \; send-keys -t "qa:$id" Enter
  done
  wait_screen "$id" "why do you want to join quindle?" || return 1
  for ((i = 6; i < 10; i++)); do
    t send-keys -t "qa:$id" -l -- "${answers[i]}" \; send-keys -t "qa:$id" Enter
  done
}

# apply ID ANSWER-NUMBER: the form filled in, then the name its message shows into name.ID,
# then Escape on the menu and status 0.
apply() {
  local id=$1 end
  fill_in "$@" || return 1
  wait_screen "$id" "app saved as" || return 1
  screen_of "$id" | grep -o 'app saved as [^ ]*' | cut -d' ' -f4 >"$run/name.$id"
  t send-keys -t "qa:$id" Space
  wait_highlight "$id" 3 || return 1
  t send-keys -t "qa:$id" Escape
  end=$(end_in 20)
  until [ -s "$run/rc.$id" ]; do
    ((SECONDS < end)) || { echo "$id: ssh did not end after Escape" && return 1; }
    sleep 0.2
  done
  [ "$(cat "$run/rc.$id")" = 0 ] || { echo "$id: status $(cat "$run/rc.$id")" && return 1; }
}

# check_saved ID ANSWER-NUMBER: the file its screen named holds its application, mode 0640.
check_saved() {
  local mine
  mapfile -t mine < <(distro_answers "$2" "$((10 + $2 % 90))")
  app_file distro "${mine[@]}" >"$run/expected.$1"
  local name
  name=$(cat "$run/name.$1")
  cmp -s "$inbox/$name" "$run/expected.$1" ||
    fail "$1: $name, which its screen showed, does not hold its application"
  [ "$(stat -c %a "$inbox/$name")" = 640 ] || fail "$1: $name is not mode 0640"
}

# What a dead session left: a whole application and the beginning of one, under the temporary
# names of a process that has ended, mode 0600 as an older program made them; the next session
# gives them their names.
bash -c 'exit 0' &
dead=$!
wait "$dead"
mapfile -t left < <(distro_answers 99 42)
app_file distro "${left[@]}" >"$run/left.whole"
head -c 100 "$run/left.whole" >"$run/left.cut"
install -o "$account" -g "$readers" -m 0600 "$run/left.whole" "$inbox/.quindle-apply-$dead-1.tmp"
install -o "$account" -g "$readers" -m 0600 "$run/left.cut" "$inbox/.quindle-apply-$dead-2.tmp"
connect recover 127.0.0.1
wait_screen recover "apply as an artist" || fail "the session after the dead one did not start"
cmp -s "$inbox/distro.app" "$run/left.whole" ||
  fail "the whole application left behind is not distro.app: $(ls -A "$inbox")"
cmp -s "$inbox/distro-partial.app" "$run/left.cut" ||
  fail "the beginning of one left behind is not distro-partial.app: $(ls -A "$inbox")"
[ "$(stat -c %a "$inbox/distro.app") $(stat -c %a "$inbox/distro-partial.app")" = "640 640" ] ||
  fail "what was taken over is not readable by the readers"
t send-keys -t qa:recover Escape
rm -f "$inbox/distro.app" "$inbox/distro-partial.app"
echo "ok: what a dead session left is taken over by the next"

# 200 silent connections from 127.0.0.2, each made again as soon as sshd drops it, while twenty
# applicants from 127.0.1.3, another /24 (sshd counts a block's), apply, five at a time.
cat >"$run/flood.py" <<'EOF'
import socket, sys, time
port = int(sys.argv[1])
held = []
while True:
    held = [s for s in held if s.fileno() >= 0]
    while len(held) < 200:
        s = socket.socket()
        s.bind(("127.0.0.2", 0))
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        held.append(s)
    time.sleep(0.2)
    for s in held:
        try:
            if s.recv(4096, socket.MSG_DONTWAIT) == b"":
                s.close()
        except BlockingIOError:
            pass
        except OSError:
            s.close()
EOF
python3 "$run/flood.py" "$port" &
flooder=$!
end=$(end_in 20)
until grep -q "drop connection #[0-9]* from \[127.0.0.2\]" "$tmp/sshd/log"; do
  ((SECONDS < end)) || fail "sshd never dropped a connection of the flood for its address"
  sleep 0.2
done
for group in 0 1 2 3; do
  pids=()
  for ((i = 1; i <= 5; i++)); do
    n=$((group * 5 + i))
    connect "a$n" 127.0.1.3
    apply "a$n" "$n" >"$run/log.a$n" 2>&1 &
    pids+=("$!")
  done
  failed=
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  [ -z "$failed" ] || { cat "$run"/log.a*; fail "an applicant failed during the flood (above)"; }
done
for ((n = 1; n <= 20; n++)); do check_saved "a$n" "$n"; done
kill "$flooder"
wait "$flooder" 2>/dev/null || true
flooder=
echo "ok: twenty applicants from 127.0.1.3 saved during 200 silent connections from 127.0.0.2"

# ssh -N: logged in, no session: dropped after UnusedConnectionTimeout.
start=$SECONDS
rc=0
timeout 30 ssh "${ssh_options[@]}" -N -b 127.0.0.4 "$account@127.0.0.1" 2>/dev/null || rc=$?
took=$((SECONDS - start))
((rc != 124 && took >= unused - 1 && took <= unused + 3)) ||
  fail "ssh -N ended after $took s with status $rc; UnusedConnectionTimeout is $unused s"
echo "ok: ssh -N dropped after $took s (UnusedConnectionTimeout $unused s)"

# A client of its own making that logs in, opens a session and asks for no command, with a
# terminal and without: no form runs, and it is dropped after UnusedConnectionTimeout too.
cat >"$run/empty_session.py" <<'EOF'
import socket, sys, time
import paramiko
port, user, terminal = int(sys.argv[1]), sys.argv[2], sys.argv[3] == "terminal"
transport = paramiko.Transport(socket.create_connection(("127.0.0.1", port)))
transport.start_client(timeout=10)
try:
    transport.auth_none(user)
except paramiko.BadAuthenticationType:
    transport.auth_password(user, "")
channel = transport.open_session()
if terminal:
    channel.get_pty(term="xterm-256color", width=80, height=25)
start = time.monotonic()
while transport.is_active() and time.monotonic() - start < 30:
    time.sleep(0.1)
print("dropped" if not transport.is_active() else "open", round(time.monotonic() - start))
EOF
for terminal in none terminal; do
  before=$(logged_in)
  result=$(/usr/bin/python3 "$run/empty_session.py" "$port" "$account" $terminal 2>&1) ||
    fail "the client that opens an empty session ($terminal) failed: $result"
  read -r how took <<<"$result"
  [ "$how" = dropped ] && ((took >= unused - 1 && took <= unused + 3)) ||
    fail "an empty session ($terminal): $how after $took s; UnusedConnectionTimeout is $unused s"
  [ "$(logged_in)" = $((before + 1)) ] || fail "the empty session ($terminal) did not log in"
done
echo "ok: a session that asks for no command dropped after UnusedConnectionTimeout, with a terminal and without"

# A client that stops reading: two answers typed, then ssh stopped, and the program given output
# (the terminal's size changed over and over, as a resizing client would) until its writes wait.
connect stall 127.0.0.1
wait_screen stall "apply as an artist" || fail "the stalled applicant's form did not start"
t send-keys -t qa:stall Down Down Enter
wait_screen stall "bbs name -" || fail "the stalled applicant's form did not start"
t send-keys -t qa:stall -l "stalled bbs" \; send-keys -t qa:stall Enter \
  \; send-keys -t qa:stall -l "stalled sysop" \; send-keys -t qa:stall Enter
wait_screen stall "sysop's real name -" || fail "the stalled applicant's answers were not taken"
last_key=$SECONDS
client=$(client_of stall)
[ -n "$client" ] || fail "no ssh client in the stalled applicant's window"
program_pid=
for pid in $(server_processes); do
  [ "/proc/$pid/exe" -ef "$tmp/bin/quindle-apply" ] && program_pid=$pid
done
[ -n "$program_pid" ] || fail "no program runs for the stalled applicant"
pts=$(readlink "/proc/$program_pid/fd/1")
kill -STOP "$client"
stopped=$SECONDS
# Resizes until what the program writes stops growing: its output waits then.
cat >"$run/resize.py" <<'EOF'
import fcntl, os, struct, sys, termios, time
pts, pid = sys.argv[1], sys.argv[2]
fd = os.open(pts, os.O_RDWR | os.O_NOCTTY)
def written():
    with open(f"/proc/{pid}/io") as io:
        return int(next(l for l in io if l.startswith("wchar:")).split()[1])
last, same, end = -1, 0, time.monotonic() + 8
while time.monotonic() < end:
    for rows in (26, 25) * 10:
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, 80, 0, 0))
        time.sleep(0.002)
    now = written()
    # A redraw is kilobytes; what still goes is the resize signals' own wake-ups.
    same = same + 1 if now - last < 2000 else 0
    if same == 5:
        print(now)
        sys.exit(0)
    last = now
sys.exit(1)
EOF
written=$(python3 "$run/resize.py" "$pts" "$program_pid") ||
  fail "the program's output never had to wait for the stopped client"
end=$(end_in $((idle + 5)))
while kill -0 "$program_pid" 2>/dev/null; do
  ((SECONDS < end)) || fail "the program still runs $((SECONDS - last_key)) s after the last key (idle timeout $idle s)"
  sleep 0.2
done
ended=$((SECONDS - last_key))
app_file distro "stalled bbs" "stalled sysop" >"$run/expected.stall"
cmp -s "$inbox/distro-partial.app" "$run/expected.stall" ||
  fail "the stalled applicant's partial application is not kept: $(ls -A "$inbox")"
echo "ok: a client that stopped reading ($written bytes written, then the output waited) ended" \
  "by the idle timeout after $ended s, its partial kept"
# The stopped client is dropped by sshd: at most 2 x interval x (count + 1) after it stopped.
most=$((2 * alive_interval * (alive_count + 1) + 2))
end=$(end_in $((most + 5)))
until grep -q "Timeout, client not responding" "$tmp/sshd/log"; do
  ((SECONDS < end)) || fail "sshd did not drop the stopped client within $most s"
  sleep 0.2
done
dropped=$((SECONDS - stopped))
((dropped <= most)) || fail "sshd dropped the stopped client after $dropped s, more than $most s"
echo "ok: the stopped client dropped after $dropped s (ClientAlive $alive_interval s x $alive_count)"
kill -CONT "$client" 2>/dev/null || true

# Past a file size limit, as the account through su, SIGXFSZ as it is or ignored by the caller.
before=$(ls -A "$inbox" | sort)
for caller in "" "trap '' XFSZ"; do
  rm -f "$run/rc.xfsz"
  limited="ulimit -f 0; exec su $account"
  [ -z "$caller" ] || limited="$caller; $limited"
  printf '%s\n' "($limited)" "echo \$? >$run/rc.xfsz" "exec tail -f /dev/null --pid=$$ -s 0.2" \
    >"$run/xfsz.sh"
  t new-window -d -n xfsz "env TERM=tmux-256color bash $run/xfsz.sh"
  fill_in xfsz 77 || fail "the form did not run under su"
  end=$(end_in 10)
  until [ -s "$run/rc.xfsz" ]; do
    ((SECONDS < end)) || fail "su did not end after the save past the file size limit"
    sleep 0.2
  done
  [ "$(cat "$run/rc.xfsz")" = 27 ] || fail "status $(cat "$run/rc.xfsz") past the file size limit, not 27"
  screen_of xfsz | grep -qx "Runtime error 27 at WriteApplicationFile." &&
    screen_of xfsz | grep -q "bbs name ............. bbs 77" ||
    fail "the report and the application's text are not on the terminal: $(screen_of xfsz)"
  [ "$(ls -A "$inbox" | sort)" = "$before" ] || fail "the failed save left $(ls -A "$inbox")"
  t kill-window -t qa:xfsz
done
echo "ok: past a file size limit the save fails with 27, the text shown, nothing left"

# Nothing of the test's sessions runs any more once the clients are gone (their terminals closed).
stop_server
end=$(end_in 15)
while [ -n "$(server_processes | grep -v "^$sshd_pid$")" ]; do
  ((SECONDS < end)) || fail "processes left behind: $(server_processes)"
  sleep 0.2
done
kill -0 "$sshd_pid" || fail "sshd is gone"
echo "PASS"
