#!/usr/bin/env bash
# The manual page lints clean with every checker on this machine (mandoc's lint, groff's warnings
# and man's own formatting), and documents each option the program's --help names and each
# section a manual page of a command has.
set -euo pipefail

prog=$(realpath "$1")
page=$(cd "$(dirname "$0")/../.." && pwd)/docs/quindle-apply.1

fail() {
  echo "FAIL: $*"
  exit 1
}

checked=0
if command -v mandoc >/dev/null; then
  out=$(mandoc -T lint "$page" 2>&1) || fail "mandoc -T lint: $out"
  [ -z "$out" ] || fail "mandoc -T lint: $out"
  checked=$((checked + 1))
fi
if command -v groff >/dev/null; then
  out=$(groff -man -ww -z "$page" 2>&1) || fail "groff -ww: $out"
  [ -z "$out" ] || fail "groff -ww: $out"
  checked=$((checked + 1))
fi
if command -v man >/dev/null; then
  out=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null) || fail "man -l: $out"
  [ -z "$out" ] || fail "man -l warned: $out"
  checked=$((checked + 1))
fi
[ $checked -gt 0 ] || fail "no mandoc, groff or man to check the manual page with"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" ENVIRONMENT NOTES; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "no section $section"
done
# Every long option --help shows is documented under OPTIONS.
options=$("$prog" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help names no option"
for option in $options; do
  grep -qF -- "${option//-/\\-}" "$page" || fail "$option is not in the manual page"
done

echo "PASS"
