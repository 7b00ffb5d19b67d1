#!/usr/bin/env bash
# quindle-inbox over an inbox of 10,000 applications (a third each artist, coder and distro, one
# in twenty partial, every handle its own), beside cat of the same files to /dev/null: list and
# export --csv, each the median wall time of 5 runs after one that fills the page cache, and its
# ratio to cat's; the goal is each within 2x.
#
#   inbox_bench.sh QUINDLE_INBOX [COUNT]
set -euo pipefail

tool=$(realpath "$1")
count=${2:-10000}
source "$(dirname "$0")/../tests/e2e/app_files.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
inbox=$work/inbox
mkdir "$inbox"

# The three layouts with a marker for the handle, filled in with printf's builtin, no process a
# file.
artist=$(app_file artist HANDLE "ann lee" 17 01-02-79 pg 555-0101 555-0102 3 12 "ansi, ascii" \
  "i draw" "every night" "on a 386" please | sed 's/%/%%/g; s/HANDLE/%s/')
coder=$(app_file coder HANDLE "bo" 30 1/1/80 zz "" "" 9 7 "asm, c" code "" "" "" |
  sed 's/%/%%/g; s/HANDLE/%s/')
distro=$(app_file distro HANDLE darth anakin 45 555-0199 555-0200 "carry us" "" "" ok |
  sed 's/%/%%/g; s/HANDLE/%s/')
for ((n = 1; n <= count; n++)); do
  case $((n % 3)) in
    0) format=$artist name=pg-art ;;
    1) format=$coder name=zz-coder ;;
    *) format=$distro name=distro ;;
  esac
  ((n % 20)) || name+=-partial
  # The format is the layout, its last line feed taken by the substitution above.
  printf -v file '%s/%s_%05d.app' "$inbox" "$name" "$n"
  # shellcheck disable=SC2059
  printf "$format\n" "handle $n" >"$file"
done

# The median wall time of a command line over 5 runs, in milliseconds, after a first run.
median_ms() {
  local times=() start
  eval "$1" >/dev/null
  for _ in 1 2 3 4 5; do
    start=$EPOCHREALTIME
    eval "$1" >/dev/null
    times+=("$(awk "BEGIN { printf \"%.1f\", ($EPOCHREALTIME - $start) * 1000 }")")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

cd "$inbox"
listed=$("$tool" list 2>&1 | wc -l)
[ "$listed" = "$count" ] || { echo "inbox_bench: $listed lines listed, not $count" >&2; exit 1; }
# The names given to cat expanded once, beforehand, so that its time is cat's own.
# shellcheck disable=SC2034,SC2016 # used by the command line that median_ms evaluates
files=(*.app)
cat_ms=$(median_ms 'cat -- "${files[@]}"')
for command in list "export --csv"; do
  ms=$(median_ms "\"\$tool\" $command")
  ratio=$(awk "BEGIN { printf \"%.2f\", $ms / $cat_ms }")
  printf 'quindle-inbox %-12s over %d applications: %7.1f ms, cat of the same files %6.1f ms: %sx (goal 2x): %s\n' \
    "$command" "$count" "$ms" "$cat_ms" "$ratio" \
    "$(awk "BEGIN { print ($ratio <= 2 ? \"within\" : \"over\") }")"
done
