#!/usr/bin/env bash
# Packs a release archive: the program, its manual page, the README and the licence in one folder
# named after the archive, owned by root, with the files' times those of the last commit, so the
# same tree packs to the same archive.
#
#   pack-release.sh PROGRAM OUT/quindle-apply-VERSION-linux-x86_64.tar.gz
set -euo pipefail

program=$1
archive=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
name=$(basename "$archive" .tar.gz)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
install -m 0755 "$program" "$stage/$name/quindle-apply"
install -m 0644 "$source_dir/docs/quindle-apply.1" "$source_dir/README.md" "$source_dir/LICENSE" \
  "$stage/$name/"

epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 0)}
mkdir -p "$(dirname "$archive")"
tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$epoch" \
  -cf - "$name" | gzip -9n >"$archive.tmp"
mv "$archive.tmp" "$archive"
echo "$archive"
