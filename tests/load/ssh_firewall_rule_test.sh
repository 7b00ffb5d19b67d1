#!/usr/bin/env bash
# The nftables rule of docs/ssh-deployment.md, loaded as the page gives it into a network
# namespace of this test's own (nothing of the host's firewall is touched), with its port changed
# where the page says, in front of a listener on that port: one address gets 20 connections at
# once and no more, one /24 60 and no more while another block still gets in, and one address 30
# new ones in a burst, then none until the rate allows. It is loaded twice, as after a change:
# the second load replaces the first, or each connection would count twice against the rate.
set -euo pipefail
skip() {
  echo "SKIP: $*"
  exit 77
}
[ "$(id -u)" = 0 ] || skip "needs root, for a network namespace and nftables"
for tool in nft python3 ip unshare; do
  command -v "$tool" >/dev/null || skip "no $tool"
done
page=$(dirname "$0")/../../docs/ssh-deployment.md
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
port=2222
awk '!inside && $0 == "```nft" { inside = 1; next } inside && $0 == "```" { exit } inside' \
  "$page" >"$tmp/rule.nft"
grep -qx "define quindle_ssh_port = 22" "$tmp/rule.nft" ||
  { echo "FAIL: the page's nft block does not define quindle_ssh_port = 22"; exit 1; }
! grep -q "dport 22" "$tmp/rule.nft" || { echo "FAIL: the page's rule writes port 22 in"; exit 1; }
sed -i "s/^define quindle_ssh_port = 22$/define quindle_ssh_port = $port/" "$tmp/rule.nft"

cat >"$tmp/connect.py" <<'EOF_PY'
import socket, sys
port = int(sys.argv[1])

def connect(source):
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(3)
    try:
        s.connect(("127.0.0.1", port))
        return s
    except OSError:
        s.close()
        return None

def held(source, tries):
    return [c for c in (connect(source) for _ in range(tries)) if c]

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", port))
listener.listen(256)
failures = []
first = held("127.0.0.2", 25)
if len(first) != 20:
    failures.append(f"{len(first)} connections at once from one address, not 20")
# The block 127.0.0.0/24 fills up to 60 from its other addresses; another block still gets in.
block = held("127.0.0.3", 1) + held("127.0.0.4", 20) + held("127.0.0.5", 20)
if len(first) + len(block) != 60:
    failures.append(f"{len(first) + len(block)} connections at once from one /24, not 60")
other = connect("127.0.1.2")
if not other:
    failures.append("an address of another block was refused")
# Both ends closed, the connections no longer count.
listener.settimeout(1)
for c in first + block + [other]:
    if c:
        c.close()
        listener.accept()[0].close()
# 20 of the burst of 30 are spent: 10 more new ones, then none.
more = [connect("127.0.0.2") for _ in range(12)]
passed = sum(1 for c in more if c)
if passed != 10 or more[-1] is not None:
    failures.append(f"{passed} of 12 further new connections let through, not the 10 left")
for f in failures:
    print("FAIL: " + f)
sys.exit(1 if failures else 0)
EOF_PY
unshare -n bash -c "ip link set lo up && nft -c -f '$tmp/rule.nft' && nft -f '$tmp/rule.nft' &&
  nft -f '$tmp/rule.nft' && python3 '$tmp/connect.py' $port" ||
  { echo "the rule as loaded:"; cat "$tmp/rule.nft"; exit 1; }
echo PASS
