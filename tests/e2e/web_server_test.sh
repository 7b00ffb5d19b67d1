#!/usr/bin/env bash
# The web server without a browser (tests/web/server_test.js): its command line, what it serves
# and refuses, and single sessions of the real program over its WebSocket.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null || [ ! -f "$here/../../web/node_modules/.package-lock.json" ]; then
  echo "SKIP: no Node.js or no web/node_modules (tools/install-deps.sh test installs them)"
  exit 77
fi
exec node "$here/../web/server_test.js" "$1"
