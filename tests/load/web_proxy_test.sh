#!/usr/bin/env bash
# The reverse proxies of docs/web-deployment.md, nginx and Caddy, with the page's configurations in
# front of the web server (tests/web/proxy_test.js): TLS, the WebSocket upgrade, X-Forwarded-For.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null || [ ! -f "$here/../../web/node_modules/.package-lock.json" ]; then
  echo "SKIP: no Node.js or no web/node_modules (tools/install-deps.sh load installs them)"
  exit 77
fi
exec node "$here/../web/proxy_test.js" "$1"
