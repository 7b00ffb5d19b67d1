#!/usr/bin/env bash
# The web server under load over WebSockets, without a browser (tests/web/load_test.js): 50
# applicants at once, the 51st and a wrong Origin refused, a client that stops reading, SIGTERM
# with 10 sessions mid-form.
exec bash "$(dirname "$0")/../web/run.sh" load_test "$1"
