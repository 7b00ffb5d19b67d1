#!/usr/bin/env bash
# The SSH end-to-end test (tests/e2e/ssh_inbox_test.sh) with a hundred applicants at once: each
# file byte for byte its applicant's, under the name its screen showed.
QUINDLE_SSH_APPLICANTS=100 exec bash "$(dirname "$0")/../e2e/ssh_inbox_test.sh" "$1"
