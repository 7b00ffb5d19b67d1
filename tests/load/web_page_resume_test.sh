#!/usr/bin/env bash
# The page's way back after a lost connection, and the page on a phone, in Debian's Chromium
# against the real server and program (tests/web/page_resume_test.js).
exec bash "$(dirname "$0")/../web/run.sh" page_resume_test "$1"
