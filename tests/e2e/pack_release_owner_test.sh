#!/usr/bin/env bash
# tools/pack-release.sh dates what it packs with the last commit's time when root packs a clone
# that another user owns, which git refuses to read unless told it is safe; and, with no commit
# to read (a tree outside git) and no SOURCE_DATE_EPOCH, it fails with a message instead of
# dating everything 1970. Root only (skipped otherwise): only root packs another user's clone.
#
#   pack_release_owner_test.sh PROGRAM
set -euo pipefail

program=$(readlink -f "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "SKIP: not root"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# A clone of the last commit, with this tree's packing scripts, owned by nobody.
git clone -q --no-hardlinks "$source_dir" "$work/clone"
cp "$source_dir/tools/pack-release.sh" "$source_dir/tools/pack-lib.sh" "$work/clone/tools/"
chown -R nobody: "$work/clone"
epoch=$(git -c safe.directory="$work/clone" -C "$work/clone" log -1 --format=%ct)
version=$(sed -n '1s/^quindle-apply (\([^)]*\)).*/\1/p' "$work/clone/docs/changelog")

unset SOURCE_DATE_EPOCH
bash "$work/clone/tools/pack-release.sh" archive "$program" "$work/out/release.tar.gz" "$version" \
  >"$work/pack.log" 2>&1 || fail "packing the clone: $(cat "$work/pack.log")"
stamps=$(tar -tvzf "$work/out/release.tar.gz" --full-time --utc | awk '{ print $4 " " $5 }' |
  sort -u)
[ "$stamps" = "$(date -u -d "@$epoch" '+%F %T')" ] ||
  fail "the entries are dated $stamps, not the last commit's $(date -u -d "@$epoch" '+%F %T')"

rm -rf "$work/clone/.git"
status=0
bash "$work/clone/tools/pack-release.sh" archive "$program" "$work/out/outside.tar.gz" "$version" \
  >"$work/outside.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "outside git, packing ended with $status: $(cat "$work/outside.log")"
grep -q "cannot read the last commit's time" "$work/outside.log" ||
  fail "outside git, packing said: $(cat "$work/outside.log")"
[ ! -e "$work/out/outside.tar.gz" ] || fail "outside git, an archive was packed"
echo "PASS"
