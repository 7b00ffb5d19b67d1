#!/usr/bin/env bash
# The nftables rule of docs/ssh-deployment.md, loaded as the page gives it into a network
# namespace of this test's own (nothing of the host's firewall is touched), in front of a listener
# on its port 22: one address gets 20 connections at once and no more, and 30 new ones in a
# burst, then none until the rate allows; another address still gets in meanwhile. It is loaded
# twice, as after a change: the second load replaces the first, or each connection would count
# twice against the rate.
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
awk '!inside && $0 == "```nft" { inside = 1; next } inside && $0 == "```" { exit } inside' \
  "$page" >"$tmp/rule.nft"
grep -q "tcp dport 22" "$tmp/rule.nft" || { echo "FAIL: the page has no nft block for port 22"; exit 1; }

cat >"$tmp/connect.py" <<'EOF_PY'
import socket, sys

def connect(source):
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(3)
    try:
        s.connect(("127.0.0.1", 22))
        return s
    except OSError:
        s.close()
        return None

listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 22))
listener.listen(256)
failures = []
held = [c for c in (connect("127.0.0.2") for _ in range(25)) if c]
if len(held) != 20:
    failures.append(f"{len(held)} connections at once from one address, not 20")
if not connect("127.0.0.3"):
    failures.append("another address was refused")
# Both ends closed, the connections no longer count.
listener.settimeout(1)
for c in held:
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
  nft -f '$tmp/rule.nft' && python3 '$tmp/connect.py'" ||
  { echo "the rule as loaded:"; cat "$tmp/rule.nft"; exit 1; }
echo PASS
