#!/usr/bin/env bash
# Builds the Debian package from debian/ with dpkg-buildpackage and leaves the
# .deb in OUT_DIR (default build/package); prints its path.
#   scripts/package.sh [OUT_DIR]
# The build runs in a scratch copy of the git-tracked files as they are in the
# working tree, so the source tree stays clean and nothing untracked gets in.
# Every copied file takes the time of the HEAD commit: together with the
# changelog's date, which debhelper exports as SOURCE_DATE_EPOCH, that makes
# the package a function of the sources alone (scripts/check-reproducible.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/package}"
cd "$root"
bash scripts/install-deps.sh

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
  echo "package.sh: $root is not a git work tree; the package is built from its tracked files" >&2
  exit 1
}
scratch="$(mktemp -d "${TMPDIR:-/tmp}/talvo-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
source_dir="$scratch/talvo-image-tool"
mkdir -p "$source_dir"
commit_time="$(git log -1 --format=%ct HEAD)"
# Tracked files that still exist (a deleted one is left out, as a commit would).
git ls-files -z --cached --deduplicate |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar -c -f - --null --no-recursion --files-from=- | tar -x -f - -C "$source_dir"
find "$source_dir" -exec touch -h -d "@$commit_time" {} +

# Two jobs: the machine is shared; DEB_BUILD_OPTIONS from the caller wins.
(cd "$source_dir" && DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-nocheck parallel=2}" \
  dpkg-buildpackage -us -uc -b --no-sign >"$scratch/build.log" 2>&1) || {
  tail -n 60 "$scratch/build.log" >&2
  echo "package.sh: dpkg-buildpackage failed (the last lines of its log are above)" >&2
  exit 1
}

debs=("$scratch"/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: expected one .deb, found: ${debs[*]}" >&2; exit 1; }
mkdir -p "$out"
rm -f "$out"/*.deb
cp "${debs[0]}" "$out/"
ls -1 "$(cd "$out" && pwd)/$(basename "${debs[0]}")"
