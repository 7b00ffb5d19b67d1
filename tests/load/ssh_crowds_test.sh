#!/usr/bin/env bash
# docs/ssh-deployment.md's sshd (tests/e2e/ssh_lib.sh) behind the page's nftables rule, in a
# network namespace of this test's own, where every address of 127.0.0.0/8 is a source and its
# /24s stand for network blocks; sshd holds as many files as the page's systemd drop-in gives:
# - 100 applicants from 100 addresses arriving together all get in;
# - while 50 /24 blocks (two addresses each) hold every silent connection sshd lets them,
#   20 applicants starting together from one address (a household) all get in;
# - with 60 blocks the door is closed: the figure of how many applicants still get in.
# Each "figure:" line is printed by make load-test. Only processes this test started are ended.
set -euo pipefail

if [ -z "${QUINDLE_OWN_NETWORK:-}" ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIP: needs root, for a network namespace and nftables" && exit 77; }
  for tool in unshare ip nft python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool" && exit 77; }
  done
  exec env QUINDLE_OWN_NETWORK=1 unshare --net bash "$0" "$@"
fi
ip link set lo up

here=$(dirname "$0")
source "$here/../e2e/e2e_lib.sh" "$1"
source "$here/../e2e/ssh_lib.sh" "$1"
flooders=()
clients=()
test_cleanup() {
  set +e
  local pid
  for pid in "${flooders[@]}" "${clients[@]}"; do kill "$pid" 2>/dev/null; done
  e2e_cleanup
  server_cleanup
}
trap test_cleanup EXIT

files=$(page_block ini '[Service]' | sed -n 's/^LimitNOFILE=//p')
[ -n "$files" ] || fail "the page's systemd drop-in sets no LimitNOFILE"
ulimit -n "$files"
start_server
page_block nft | sed "s/^define quindle_ssh_port = 22$/define quindle_ssh_port = $port/" \
  >"$tmp/rule.nft"
grep -q "quindle_ssh_port = $port" "$tmp/rule.nft" || fail "the page's rule has no port to set"
nft -f "$tmp/rule.nft"
read -r _ full < <(sed -n 's/^MaxStartups [0-9]*:[0-9]*:\([0-9]*\)$/x \1/p' "$tmp/sshd/quindle-apply.conf")
read -r _ per_block < <(sed -n 's/^PerSourceMaxStartups \([0-9]*\)$/x \1/p' "$tmp/sshd/quindle-apply.conf")

# Connections sshd's listener counts as still logging in, from its title.
startups() { ps -o args= -p "$sshd_pid" | sed -n 's/.*\] \([0-9]*\) of .*/\1/p'; }
accepted_from() { grep -c "Accepted none for $account from $1" "$tmp/sshd/log" || true; }

# applicants PATTERN ADDRESS...: one ssh client from each address (the same one more than once
# for a household), all at once, each with a terminal, its keys from nowhere; then until each
# has logged in or 40 s have passed. $got: how many did.
applicants() {
  local pattern=$1 address end before
  shift
  before=$(accepted_from "$pattern")
  for address in "$@"; do
    ssh -tt -b "$address" "${ssh_options[@]}" "$account@127.0.0.1" </dev/null >/dev/null 2>&1 &
    clients+=("$!")
  done
  end=$((SECONDS + 40))
  while (($(accepted_from "$pattern") - before < $#)) && ((SECONDS < end)); do sleep 0.2; done
  got=$(($(accepted_from "$pattern") - before))
}
end_applicants() {
  end_processes "${clients[@]}"
  clients=()
}

# Silent connections from two addresses in each /24 from 127.10.FIRST.0 to 127.10.LAST.0, ten
# from each, as many as sshd lets a block hold, each made again as soon as it is dropped. One counts as held
# once sshd's banner has come; one without it after 10 s (lost in a full queue) is made again,
# and at most 64 are on their way at once, as a patient attacker would do it.
cat >"$tmp/flood.py" <<'EOF_PY'
import socket, sys, time
port, first, last = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
sources = [f"127.10.{block}.{host}" for block in range(first, last + 1) for host in (1, 2)]
held = {source: [] for source in sources}  # [socket, time made, banner seen]
turn = 0
while True:
    on_the_way = sum(1 for c in sum(held.values(), []) if not c[2])
    turn = (turn + 1) % len(sources)
    for source in sources[turn:] + sources[:turn]:  # each address first in its turn
        connections = held[source]
        while len(connections) < 10 and on_the_way < 64:
            s = socket.socket()
            s.bind((source, 0))
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            connections.append([s, time.monotonic(), False])
            on_the_way += 1
    time.sleep(0.2)
    now = time.monotonic()
    for connections in held.values():
        for c in connections:
            s = c[0]
            try:
                data = s.recv(4096, socket.MSG_DONTWAIT)
                if data.startswith(b"SSH-"):
                    c[2] = True
                elif not data or not c[2]:
                    s.close()  # dropped by sshd, or refused
            except BlockingIOError:
                if not c[2] and now - c[1] > 10:
                    s.close()
            except OSError:
                if not c[2] and now - c[1] > 10 or s.getsockopt(socket.SOL_SOCKET, socket.SO_ERROR):
                    s.close()
        connections[:] = [c for c in connections if c[0].fileno() >= 0]
    with open(sys.argv[4], "w") as status:
        for source, connections in held.items():
            print(source, sum(1 for c in connections if c[2]), len(connections), file=status)
EOF_PY
# flood FIRST LAST: until the listener counts all that sshd lets the blocks hold so far, at most
# its full count, or it has not grown for 20 s (a connection that meets a full queue of sshd's
# is tried again by the kernel after 1, 3, 7, 15 s).
flood() {
  python3 "$tmp/flood.py" "$port" "$1" "$2" "$tmp/flood.$1" &
  flooders+=("$!")
  local most=$((($2 + 1) * per_block)) highest=-1 now since=$SECONDS end=$((SECONDS + 120))
  ((most <= full)) || most=$full
  while now=$(startups) && ((now < most && SECONDS - since < 20 && SECONDS < end)); do
    ((now <= highest)) || { highest=$now && since=$SECONDS; }
    sleep 0.5
  done
}

# A hundred from a hundred addresses, arriving together.
mapfile -t hundred < <(for i in $(seq 100); do echo "127.100.$i.1"; done)
applicants '127\.100\.' "${hundred[@]}"
echo "figure: SSH, 100 applicants from 100 addresses arriving together: $got got in"
((got == 100)) || fail "only $got of 100 applicants arriving together got in"
end_applicants

# Fifty blocks attacking, and a household of 20 behind one address.
flood 0 49
held=$(startups)
((held <= 50 * per_block)) || fail "50 blocks hold $held connections, more than $per_block each"
mapfile -t household < <(for _ in $(seq 20); do echo 127.200.0.1; done)
applicants '127\.200\.0\.1 ' "${household[@]}"
echo "figure: SSH, 50 attacking /24 blocks (100 addresses) holding $held of sshd's $full:" \
  "$got of 20 applicants from one address got in"
# What a connection still logging in costs: the proportional set size of sshd's processes for
# those connections (shared pages split among their sharers).
pss=0
for pid in $(ps -o pid=,args= --ppid "$sshd_pid" | awk '$3 == "[accepted]" { print $1 }'); do
  pss=$((pss + $(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
done
echo "figure: SSH, a silent connection still logging in: $(awk -v kb="$pss" -v n="$held" \
  'BEGIN { printf "%.2f MB PSS (%d of them, %.0f MB)", kb / n / 1024, n, kb / 1024 }')"
((got == 20)) || fail "with 50 blocks attacking only $got of 20 applicants from one address got in"
end_applicants

# Sixty blocks: as many as the page says close the door.
flood 50 59
held=$(startups)
mapfile -t others < <(for i in $(seq 20); do echo "127.201.$i.1"; done)
applicants '127\.201\.' "${others[@]}"
echo "figure: SSH, 60 attacking /24 blocks (120 addresses) holding $held of sshd's $full:" \
  "$got of 20 applicants from 20 addresses got in within 40 s"
kill -0 "$sshd_pid" || fail "sshd is gone"
echo PASS
