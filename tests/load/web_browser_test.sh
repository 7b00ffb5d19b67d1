#!/usr/bin/env bash
# The page in Debian's Chromium against the real server and program (tests/web/browser_test.js):
# the menu's colours, an application of each kind typed in the page, a paste, a closed tab, the
# exit picture and the ended-session notice, the touch keys, a full server's message.
exec bash "$(dirname "$0")/../web/run.sh" browser_test "$1"
