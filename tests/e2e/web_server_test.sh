#!/usr/bin/env bash
# The web server without a browser (tests/web/server_test.js): its command line, what it serves
# and refuses, and single sessions of the real program over its WebSocket.
exec bash "$(dirname "$0")/../web/run.sh" server_test "$1"
