# Shared by the end-to-end tests that serve the program over SSH as docs/ssh-deployment.md sets it
# up: the real sshd on a free port of 127.0.0.1 with a fresh host key, the page's drop-in under a
# stock Debian main configuration, a temporary account with the page's login shell and an empty
# password, and its inbox. Everything is undone on every way out: the sshd and its sessions
# stopped, the account and group removed, the temporary directory deleted.
#
#   source ssh_lib.sh PROGRAM        # skips (77) unless root with sshd and ssh at hand
#   start_server                     # sets $port, $account, $inbox, $readers; sshd listening
#                                    # ($server_edits, when set: sed expressions the page's
#                                    # drop-in and login shell go through first, as a test's
#                                    # shorter times)
#   ssh_options                      # array: the client's options for this server
#   server_processes                 # the pids of the live processes the test started: its
#                                    # sshd's descendants and those running its copy of the program
#   fail MESSAGE                     # prints MESSAGE and the end of sshd's log, exits 1
#   logged_in                        # how many logins sshd has accepted for the account
# Applicants in windows N of the test's tmux server (session qa); each wait ends after its own
# time or at the test's $deadline, whichever comes first:
#   end_in SECONDS                   # the end of a wait that long
#   screen_of N                      # window N as text
#   wait_screen N TEXT [SECONDS]     # until window N shows TEXT (40 s); else says why, fails
#   wait_highlight N ITEM            # until window N shows menu item ITEM highlighted

export LC_ALL=C.UTF-8
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "needs root, to add an account and start sshd"
[ -x /usr/sbin/sshd ] || skip "no /usr/sbin/sshd (Debian's openssh-server)"
command -v ssh >/dev/null || skip "no ssh client (Debian's openssh-client)"
command -v useradd >/dev/null || skip "no useradd"

program=$(realpath "$1")
deployment=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../docs/ssh-deployment.md")
tmp=$(mktemp -d /tmp/quindle-ssh.XXXXXX)
account=qapply$$
readers=qread$$
inbox=$tmp/inbox
sshd_pid=

fail() {
  echo "FAIL: $*"
  [ -f "$tmp/sshd/log" ] && { echo "--- the end of sshd's log:"; tail -n 15 "$tmp/sshd/log"; }
  exit 1
}

# The processes this test started that still run (zombies aside): the descendants of its sshd,
# and any that runs its own copy of the program (as su's does). Others of the same uid, as in a
# chroot that shares the host's process table, are never touched.
server_processes() {
  local -A parent=()
  local stat pid rest state ppid ancestor
  for stat in /proc/[0-9]*/stat; do
    read -r pid rest 2>/dev/null <"$stat" || continue
    read -r state ppid _ <<<"${rest##*) }" # past the name, which may hold spaces
    [ "$state" = Z ] || parent[$pid]=$ppid
  done
  for pid in "${!parent[@]}"; do
    if [ "/proc/$pid/exe" -ef "$tmp/bin/quindle-apply" ]; then
      echo "$pid"
      continue
    fi
    ancestor=${parent[$pid]}
    while [ -n "$sshd_pid" ] && [ -n "$ancestor" ] && [ "$ancestor" -gt 1 ]; do
      [ "$ancestor" = "$sshd_pid" ] && { echo "$pid"; break; }
      ancestor=${parent[$ancestor]:-}
    done
  done
}

# Ends each pid given, and waits (up to 5 s) until they are gone; SIGKILL for those that stay.
# Those already gone are no failure: a caller under set -e goes on.
end_processes() {
  [ $# -gt 0 ] || return 0
  kill "$@" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$@" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$@" 2>/dev/null || true
}

server_cleanup() {
  set +e
  # The sessions' monitors are the listener's children, which stopping the listener leaves be:
  # they go with it, and any copy of the program left after them.
  [ -n "$sshd_pid" ] && end_processes "$sshd_pid" $(server_processes)
  [ -n "$sshd_pid" ] && wait "$sshd_pid" 2>/dev/null
  end_processes $(server_processes)
  if id "$account" >/dev/null 2>&1; then
    userdel "$account" 2>/dev/null || userdel --force "$account"
  fi
  getent group "$readers" >/dev/null && groupdel "$readers"
  rm -rf "$tmp"
}
trap server_cleanup EXIT
trap 'exit 1' INT TERM HUP

# A fenced block of the deployment page: the first one whose opening line is ```TAG and whose
# first line is FIRST (any first line when not given).
page_block() {
  awk -v tag="$1" -v first="${2:-}" '
    !inside && $0 == "```" tag { inside = 1; text = ""; lines = 0; next }
    inside && $0 == "```" { if (found) { printf "%s", text; exit } inside = 0; next }
    inside { if (lines++ == 0 && (first == "" || $0 == first)) found = 1
             if (!found) { inside = 0; next } text = text $0 "\n" }' "$deployment"
}

# The page's text for this test's account, program and inbox.
for_this_test() {
  sed -e "s|^Match User apply$|Match User $account|" \
    -e "s|/usr/local/bin/quindle-apply |$tmp/bin/quindle-apply |" \
    -e "s|/srv/quindle/inbox|$inbox|"
}

# A port of 127.0.0.1 that sshd can bind: below the range the kernel hands out to outgoing
# connections (ip_local_port_range), so that no client takes it meanwhile, and held by no socket
# in any state (listening, connected, TIME_WAIT), IPv4 or IPv6; at random from 10000 up.
free_port() {
  local low=32768 taken=" " local_address candidate
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || true
  ((low > 10100)) || low=32768
  while read -r _ local_address _; do
    [[ $local_address == *:* ]] && taken+="$((16#${local_address##*:})) "
  done < <(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null)
  while :; do
    candidate=$((10000 + RANDOM % (low - 10000)))
    [[ $taken == *" $candidate "* ]] || break
  done
  echo "$candidate"
}

# The page's check (sshd -T, expected beside actual) on the configuration file $1, for this
# test's account and drop-in; its reload left out.
page_check() {
  local check
  check=$(page_block sh '# Each setting of the drop-in, expected beside what sshd takes for the account.' |
    sed -e "s|/etc/ssh/sshd_config.d/00-quindle-apply.conf|$tmp/sshd/quindle-apply.conf|" \
      -e "s|user=apply,|user=$account,|")
  [[ $check == *"systemctl reload ssh"* ]] || fail "the page has no check before its reload"
  check=${check//systemctl reload ssh/true}
  # shellcheck disable=SC2016 # $config and $@ are the inner shell's
  config=$1 bash -c 'sshd() { /usr/sbin/sshd -f "$config" "$@"; }; '"$check"
}

start_server() {
  # The account's files, as on the page: the program and the login shell readable by all, a home
  # of root's that stays empty, the inbox the account's with the readers' group, set-group-ID.
  chmod 755 "$tmp"
  mkdir -m 755 "$tmp/bin" "$tmp/home"
  mkdir -m 700 "$tmp/sshd"
  install -m 755 "$program" "$tmp/bin/quindle-apply"
  local edits=(-e '') edit
  for edit in ${server_edits[@]+"${server_edits[@]}"}; do edits+=(-e "$edit"); done
  page_block sshd_config | for_this_test | sed "${edits[@]}" >"$tmp/sshd/quindle-apply.conf"
  page_block sh '#!/bin/sh' | for_this_test | sed "${edits[@]}" >"$tmp/bin/quindle-apply-shell"
  chmod 755 "$tmp/bin/quindle-apply-shell"
  local command
  command=$(sed -n 's/^[[:space:]]*ForceCommand //p' "$tmp/sshd/quindle-apply.conf")
  grep -qx "Match User $account" "$tmp/sshd/quindle-apply.conf" &&
    [[ $command == "$tmp/bin/quindle-apply --inbox $inbox --idle-timeout "* ]] ||
    fail "the page's sshd_config block has no 'Match User apply' with the program's ForceCommand"
  grep -qxF "exec $command" "$tmp/bin/quindle-apply-shell" ||
    fail "the page's login shell does not run ForceCommand's command line ($command)"

  groupadd --system "$readers" || skip "groupadd failed"
  useradd --system --user-group --no-create-home --home-dir "$tmp/home" \
    --shell "$tmp/bin/quindle-apply-shell" "$account" || skip "useradd failed"
  passwd --delete "$account" >/dev/null
  install -d -o "$account" -g "$readers" -m 2770 "$inbox"

  ssh-keygen -q -t ed25519 -N '' -C quindle-apply-test -f "$tmp/sshd/host_key"
  # sshd's privilege separation directory, which its service makes otherwise.
  mkdir -p -m 755 /run/sshd  # -p: two tests may make it at once

  local attempt tries=
  for attempt in 1 2 3 4 5; do
    port=$(free_port)
    # As Debian's sshd_config is: the drop-in first, then the host's own settings, here with the
    # internal sftp server, which runs without the login shell. Then this instance's own.
    cat >"$tmp/sshd/sshd_config" <<EOF
Include $tmp/sshd/quindle-apply.conf
KbdInteractiveAuthentication no
UsePAM yes
X11Forwarding yes
PrintMotd no
AcceptEnv LANG LC_*
Subsystem sftp internal-sftp

ListenAddress 127.0.0.1
Port $port
HostKey $tmp/sshd/host_key
PidFile none
EOF
    /usr/sbin/sshd -t -f "$tmp/sshd/sshd_config" 2>"$tmp/sshd/log" ||
      fail "sshd refuses the configuration: $(cat "$tmp/sshd/log")"
    # The page's check passes on this configuration, and fails loudly, naming the setting, once
    # a later line undoes one (as a MaxStartups at the end of sshd_config would).
    page_check "$tmp/sshd/sshd_config" >"$tmp/sshd/check" 2>&1 ||
      fail "the page's check fails: $(cat "$tmp/sshd/check")"
    grep -q "^ok   forcecommand  *expected $command$" "$tmp/sshd/check" ||
      fail "the page's check does not show the page's ForceCommand: $(cat "$tmp/sshd/check")"
    { cat "$tmp/sshd/sshd_config" && echo "MaxStartups 10:30:100"; } >"$tmp/sshd/overridden"
    ! page_check "$tmp/sshd/overridden" >"$tmp/sshd/check" 2>&1 &&
      grep -q "^DIFF maxstartups " "$tmp/sshd/check" && grep -q "differ" "$tmp/sshd/check" ||
      fail "the page's check does not fail on a later MaxStartups: $(cat "$tmp/sshd/check")"
    # Under umask 077, as on a hardened host: the files must still be readable by the group.
    (umask 077 && exec /usr/sbin/sshd -D -e -f "$tmp/sshd/sshd_config" \
      </dev/null >"$tmp/sshd/log" 2>&1) &
    sshd_pid=$!
    for _ in $(seq 100); do
      grep -q "Server listening on 127.0.0.1 port $port" "$tmp/sshd/log" && break
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.1
    done
    if grep -q "Server listening" "$tmp/sshd/log"; then
      echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$tmp/sshd/host_key.pub")" >"$tmp/sshd/known_hosts"
      ssh_options=(-F /dev/null -p "$port" -o BatchMode=yes -o ConnectTimeout=10
        -o StrictHostKeyChecking=yes -o UserKnownHostsFile="$tmp/sshd/known_hosts"
        -o GlobalKnownHostsFile=/dev/null -o LogLevel=ERROR)
      return 0
    fi
    tries+="
  try $attempt, port $port: $(tail -n 1 "$tmp/sshd/log")"
    end_processes "$sshd_pid"
    wait "$sshd_pid" 2>/dev/null || true
    sshd_pid=
  done
  fail "sshd did not start in 5 tries on free ports:$tries"
}

logged_in() { grep -c "Accepted none for $account " "$tmp/sshd/log" || true; }

end_in() { echo $((SECONDS + $1 < deadline ? SECONDS + $1 : deadline)); }
screen_of() { t capture-pane -p -t "qa:$1"; }

wait_screen() {
  local end screen
  end=$(end_in "${3:-40}")
  while screen=$(screen_of "$1" 2>/dev/null); do
    grep -qF -- "$2" <<<"$screen" && return 0
    ((SECONDS < end)) || { echo "window $1 never showed '$2':" && echo "$screen" && return 1; }
    sleep 0.1
  done
  echo "window $1 is gone"
  return 1
}

wait_highlight() {
  local end
  end=$(end_in 40)
  until highlighted "$2" "qa:$1"; do
    screen_of "$1" >/dev/null 2>&1 || { echo "window $1 is gone" && return 1; }
    ((SECONDS < end)) || { echo "window $1: menu item $2 never highlighted" && return 1; }
    sleep 0.1
  done
}
