# Shared by the manual pages' tests: a page linted with every checker on this machine.
#
#   source "$(dirname "$0")/manual_lint.sh"
#   lint_manual_page PAGE    # mandoc's lint, groff's warnings and man's own formatting all
#                            # silent; fails (with fail, which the test defines) otherwise, or
#                            # when none of the three is here

lint_manual_page() {
  local page=$1 checked=0 out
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
}
