#!/usr/bin/env bash
# The page in Debian's Chromium against the real server and program (tests/web/browser_test.js):
# the menu's colours, an application of each kind typed in the page, a paste, a closed tab, the
# exit picture and the ended-session notice, the touch keys, a full server's message.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null || [ ! -f "$here/../../web/node_modules/.package-lock.json" ]; then
  echo "SKIP: no Node.js or no web/node_modules (tools/install-deps.sh load installs them)"
  exit 77
fi
exec node "$here/../web/browser_test.js" "$1"
