#!/usr/bin/env bash
# Runs one of the web tests, tests/web/NAME.js, on the program; skips (77) without Node.js or the
# web server's npm packages (tools/install-deps.sh test or load installs them).
#
#   run.sh NAME PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v node >/dev/null || [ ! -f "$here/../../web/node_modules/.package-lock.json" ]; then
  echo "SKIP: no Node.js or no web/node_modules (tools/install-deps.sh installs them)"
  exit 77
fi
exec node "$here/$1.js" "$2"
