#!/usr/bin/env bash
# No function under src/ is longer than 60 lines or has a cyclomatic complexity above 20 (McCabe's
# traditional count, as pmccabe gives it): one that grows past either is split into named steps or
# a table. Every .cpp and .h is measured; fixtures first show that the check finds a function
# just over each limit, passes one at it, still measures what follows a digit separator, and
# fails on a file pmccabe cannot read.
#
#   function_size_test.sh PROGRAM    # the program is not used
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
most_lines=60
most_complexity=20
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {  # to stderr: it ends the command substitutions that over_limits runs in too
  echo "FAIL: $*" >&2
  exit 1
}
command -v pmccabe >/dev/null || fail "no pmccabe to measure with (bash tools/install-deps.sh test)"

# The functions of the .cpp and .h files under DIR that are over either limit, one a line:
# "FILE:LINE FUNCTION: N lines, complexity M"; every function measured is in $work/measured.
# pmccabe takes a digit separator (1'000) for the start of a character literal and misses the
# functions after it, so the separators are taken out of a copy first; a file it cannot read
# fails the test rather than passing unmeasured.
over_limits() {
  local dir=$1 copy=$work/copy file
  rm -rf "$copy"
  (cd "$dir" && find . \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | sort) >"$work/files"
  while read -r file; do
    mkdir -p "$copy/$(dirname "$file")"
    perl -pe "s/\b(\d[0-9A-Za-z']*[0-9A-Za-z])/(my \$n = \$1) =~ s{'}{}g; \$n/ge" \
      "$dir/$file" >"$copy/$file"
  done <"$work/files"
  (cd "$copy" && xargs pmccabe <"$work/files") >"$work/measured" 2>"$work/unread" ||
    fail "pmccabe failed on $dir: $(cat "$work/unread")"
  [ ! -s "$work/unread" ] || fail "pmccabe could not read all of $dir: $(cat "$work/unread")"
  # Columns: modified and traditional complexity, statements, first line, lines, "FILE(LINE): NAME".
  perl -F'\t' -lane "
    next unless \$F[1] > $most_complexity || \$F[4] > $most_lines;
    \$F[5] =~ /^(.*)\((\d+)\): (.*)\$/ or die qq(pmccabe wrote '\$_'\n);
    print qq(\$1:\$2 \$3: \$F[4] lines, complexity \$F[1])" "$work/measured"
}

# The fixture: a function of 61 lines beside one of 60, one of complexity 21 beside one of 20,
# and a digit separator before them all.
lines_long() {  # NAME LINES
  echo "int $1() {"
  for ((i = 1; i <= $2 - 2; ++i)); do echo "  g = $i;"; done
  echo "}"
}
branching() {  # NAME COMPLEXITY
  echo "int $1(int x) {"
  for ((i = 1; i < $2; ++i)); do echo "  if (x == $i) return $i;"; done
  echo "  return 0;"
  echo "}"
}
mkdir "$work/fixture"
{
  echo "constexpr long kMany = 1'000'000;"
  echo "int g;"
  lines_long SixtyOneLines 61
  lines_long SixtyLines 60
  branching TwentyOneWays 21
  branching TwentyWays 20
} >"$work/fixture/fixture.cpp"
found=$(over_limits "$work/fixture")
[ "$(wc -l <"$work/measured")" = 4 ] || fail "the fixture's four functions not all measured: $(cat "$work/measured")"
expected="fixture.cpp:3 SixtyOneLines: 61 lines, complexity 1
fixture.cpp:124 TwentyOneWays: 23 lines, complexity 21"
[ "$found" = "$expected" ] || fail "the fixture's functions over the limits: '$found', not '$expected'"
mkdir "$work/broken"
echo "int Unclosed() {" >"$work/broken/broken.cpp"
! found=$(over_limits "$work/broken" 2>&1) || fail "a file pmccabe cannot read passed: '$found'"
grep -q "could not read" <<<"$found" || fail "a file pmccabe cannot read: '$found'"

over=$(over_limits "$source_dir/src" | sed 's|^|src/|')
measured=$(wc -l <"$work/measured")
[ "$measured" -gt 100 ] || fail "only $measured functions measured under src/"
[ -z "$over" ] || fail "functions in src/ over $most_lines lines or complexity $most_complexity (split \
each into named steps or a table):
$over"
echo "$measured functions in src/, none over $most_lines lines or complexity $most_complexity"
