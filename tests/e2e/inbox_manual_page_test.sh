#!/usr/bin/env bash
# quindle-inbox's manual page lints clean with every checker on this machine (mandoc's lint,
# groff's warnings and man's own formatting), has the sections of a command's manual page, one
# paragraph for each subcommand, and names the same long options as quindle-inbox --help.
set -euo pipefail

inbox=$(dirname "$(realpath "$1")")/quindle-inbox
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
page=$source_dir/docs/quindle-inbox.1

fail() {
  echo "FAIL: $*"
  exit 1
}

source "$(dirname "$0")/manual_lint.sh"
lint_manual_page "$page"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES NOTES \
  "SEE ALSO"; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "no section $section"
done
description=$(sed -n '/^\.SH DESCRIPTION/,/^\.SH /p' "$page")
for command in list show export watch mail; do
  grep -A1 -x '\.TP' <<<"$description" | grep -qx "\.B $command" || fail "no paragraph for $command"
done

help_options=$("$inbox" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | grep -A1 '^\.TP' |
  grep -oE -- '\\-\\-[a-z]([a-z]|\\-)*' | tr -d '\\' | sort -u)
[ -n "$help_options" ] || fail "--help names no option"
[ "$page_options" = "$help_options" ] ||
  fail "the manual's options ($(echo $page_options)) are not --help's ($(echo $help_options))"
echo "PASS"
