#!/usr/bin/env bash
# Two web servers on one inbox behind docs/web-deployment.md's two-server nginx site, twenty
# applicants at once, five of them dropped and coming back (tests/web/cluster_test.js).
exec bash "$(dirname "$0")/../web/run.sh" cluster_test "$1"
