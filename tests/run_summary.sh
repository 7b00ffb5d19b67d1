#!/usr/bin/env bash
# After a ctest run: the figures tests printed (their lines beginning "figure: "), and why each
# test that did not run was skipped, from what it printed (a script test's "SKIP: ..." line,
# GoogleTest's message after "Skipped"), one line a test, so that a run as a user, or without a
# tool, says what it left out and why.
#
#   bash tests/run_summary.sh BUILD-DIRECTORY
log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Testing: / { name = $3; output = 0; reason[name] = ""; next }
  /^Output:$/ { output = 1; getline; next }
  /^<end of output>$/ { output = 0; next }
  output && reason[name] == "" && /^SKIP: / { reason[name] = substr($0, 7) }
  output && after_skipped { if (reason[name] == "") reason[name] = $0; after_skipped = 0 }
  output && /: Skipped$/ { after_skipped = 1 }
  output && /^figure: / { print substr($0, 9) }
  END { for (n in reason) if (reason[n] != "") print "skipped: " n ": " reason[n] | "sort" }
' "$log"
