#!/usr/bin/env bash
# Sessions that come back over the web server's resume protocol (tests/web/resume_test.js): the
# real server, ws as the client.
exec bash "$(dirname "$0")/../web/run.sh" resume_test "$1"
