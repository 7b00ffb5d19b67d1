#!/usr/bin/env bash
# The web server's raw connections under a flood from one address (tests/web/connections_test.js):
# 10,000 idle and 30 slow-header connections while 20 applicants apply whole, the keep-alive and
# header timeouts, running out of descriptors. The test holds thousands of sockets itself.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
exec bash "$(dirname "$0")/../web/run.sh" connections_test "$1"
