#!/usr/bin/env bash
# The web server under load over WebSockets, without a browser (tests/web/load_test.js): 50
# applicants at once, the 51st and a wrong Origin refused, a client that stops reading, SIGTERM
# with 10 sessions mid-form.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null || [ ! -f "$here/../../web/node_modules/.package-lock.json" ]; then
  echo "SKIP: no Node.js or no web/node_modules (tools/install-deps.sh load installs them)"
  exit 77
fi
exec node "$here/../web/load_test.js" "$1"
