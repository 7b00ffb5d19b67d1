# What the two pack scripts (pack-release.sh, pack-web-deb.sh) share: the time every packed file
# is dated with, Debian's copyright file's opening, and the package's last steps. Sourced, with
# `source_dir` set to the source tree.

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# The last commit's time as SOURCE_DATE_EPOCH (unless it is set), also when root packs a clone
# another user owns (git refuses such a repository unless it is named safe); never a made-up
# time, nor that of a repository the tree merely lies in. What the packs hold does not depend on
# the packer's umask, time zone or locale either.
take_release_time() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    safe_git() { git -c safe.directory="$source_dir" -C "$source_dir" "$@"; }
    [ "$(safe_git rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ] &&
      SOURCE_DATE_EPOCH=$(safe_git log -1 --format=%ct) ||
      fail "cannot read the last commit's time in $source_dir: set SOURCE_DATE_EPOCH to pack outside a git clone"
  fi
  [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is '$SOURCE_DATE_EPOCH', not a number of seconds"
  export SOURCE_DATE_EPOCH
  umask 022
  export TZ=UTC LC_ALL=C
}

# A licence file's text after its copyright line, as a copyright file's License paragraph holds it.
licence_text() {
  sed -e '1,/^Copyright/d' -e '/./,$!d' -e 's/^$/./' -e 's/^/ /' "$1"
}

# Debian's machine-readable copyright file up to this project's own licence, whole.
copyright_head() {
  echo "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  echo "Upstream-Name: quindle-apply"
  echo
  echo "Files: *"
  echo "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")"
  echo "License: Expat"
  licence_text "$source_dir/LICENSE"
}

# The package of ROOT (its DEBIAN/control written) as OUT.tmp: the files' sums, every time stamp
# the release's, owned by root.
build_deb() {
  local root=$1 out=$2
  (cd "$root" && find usr $([ ! -d lib ] || echo lib) -type f | sort | xargs md5sum) >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/md5sums"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out.tmp" >/dev/null
}
