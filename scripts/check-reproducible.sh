#!/usr/bin/env bash
# Builds the Debian package twice, from two scratch folders of different
# names and depths, and checks that the two .deb files are byte-identical.
# Run it before each release: bash scripts/check-reproducible.sh
# On a difference it shows where the packages part: control fields, the file
# listing (names, modes, owners, sizes, times) and which files differ.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/talvo-repro.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Each build runs in its own scratch tree under a different TMPDIR, so the
# build paths differ between the two.
build_in() {
  mkdir -p "$1/tmp" "$1/out"
  TMPDIR="$1/tmp" bash "$root/scripts/package.sh" "$1/out" >/dev/null
  ls "$1"/out/*.deb
}
first="$(build_in "$work/a")"
second="$(build_in "$work/second/build")"

if cmp "$first" "$second"; then
  echo "reproducible: $(basename "$first") is byte-identical over two builds ($(sha256sum <"$first" | cut -c1-16)...)"
  exit 0
fi

echo "NOT reproducible: the two builds of $(basename "$first") differ" >&2
for n in 1 2; do
  deb=$([ "$n" = 1 ] && echo "$first" || echo "$second")
  mkdir -p "$work/x$n"
  dpkg-deb -I "$deb" >"$work/info$n"
  dpkg-deb -c "$deb" >"$work/list$n"
  dpkg-deb -x "$deb" "$work/x$n/tree"
  dpkg-deb -e "$deb" "$work/x$n/DEBIAN"
done
echo "--- control information (dpkg-deb -I)" >&2
diff "$work/info1" "$work/info2" >&2 || true
echo "--- archive members (dpkg-deb -c)" >&2
diff "$work/list1" "$work/list2" >&2 || true
echo "--- files whose contents differ" >&2
diff -rq "$work/x1" "$work/x2" >&2 || true
echo "hint: for a differing ELF file compare 'readelf -n' (build id) and 'strings -a' of both;" \
  "for a gzip file 'zcat'; the .deb's own ar and tar headers show in 'ar tv' and 'dpkg-deb --fsys-tarfile | tar tv --full-time'." >&2
exit 1
