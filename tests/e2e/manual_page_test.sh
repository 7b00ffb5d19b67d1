#!/usr/bin/env bash
# The manual page lints clean with every checker on this machine (mandoc's lint, groff's warnings
# and man's own formatting), has each section a manual page of a command has, with examples, and
# names the same options as --help and the README.
set -euo pipefail

prog=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
page=$source_dir/docs/quindle-apply.1

fail() {
  echo "FAIL: $*"
  exit 1
}

source "$(dirname "$0")/manual_lint.sh"
lint_manual_page "$page"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT NOTES; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "no section $section"
done
for section in EXAMPLES "SEE ALSO"; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "no section $section"
done
# The examples read the saved file and serve the form over SSH, and point to those manuals.
grep -qF 'iconv \-f CP437 \-t UTF\-8' "$page" || fail "no example reads the saved file"
grep -qF 'ForceCommand' "$page" || fail "no example serves the form over SSH"
see_also=$(sed -n '/^\.SH "\?SEE ALSO/,$p' "$page")
for manual in "iconv (1)" "ssh (1)" "sshd_config (5)"; do
  grep -qF ".BR $manual" <<<"$see_also" || fail "SEE ALSO lacks $manual"
done

# --help, the manual's OPTIONS and the README's Options name the same options, short ones too.
help_options=$("$prog" --help | sed -n '/^options:/,/^$/p' | grep -oE -- '(^| )--?[a-z][a-z0-9-]*' |
  tr -d ' ' | sort -u)
page_options=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$page" | grep -A1 '^\.TP' |
  grep -oE -- '\\-(\\-)?[a-z]([a-z0-9]|\\-)*' | tr -d '\\' | sort -u)
readme_options=$(sed -n '/^## Options/,/^## /p' "$source_dir/README.md" | grep '^- ' |
  grep -oE -- '`--?[a-z][a-z0-9-]*' | tr -d '`' | sort -u)
[ -n "$help_options" ] || fail "--help names no option"
[ "$page_options" = "$help_options" ] ||
  fail "the manual's options ($(echo $page_options)) are not --help's ($(echo $help_options))"
[ "$readme_options" = "$help_options" ] ||
  fail "the README's options ($(echo $readme_options)) are not --help's ($(echo $help_options))"
# --help fits the 80 columns the program needs.
wide=$("$prog" --help | awk 'length($0) > 79')
[ -z "$wide" ] || fail "--help has lines wider than 79 columns: $wide"

echo "PASS"
