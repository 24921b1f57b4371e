#!/usr/bin/env bash
# Builds the two Windows packages from a scratch copy of the tracked files:
#   build/package/talvo-image-tool-VERSION-windows-x64.zip        portable: the
#       programs, LICENSE and the Japanese guide in one folder
#   build/package/talvo-image-tool-VERSION-windows-x64-setup.exe  per-user
#       installer (NSIS, 64-bit stub) with a Start-menu entry and an
#       uninstaller registered in HKCU
# and prints their paths. Installs what it needs first.
#   scripts/package-windows.sh [OUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/package}"
cd "$root"
bash scripts/install-windows-deps.sh >&2 # standard output carries only the packages' paths
mkdir -p "$out"
out="$(cd "$out" && pwd)"

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
  echo "package-windows.sh: $root is not a git work tree; the packages are built from its tracked files" >&2
  exit 1
}
scratch="$(mktemp -d "${TMPDIR:-/tmp}/talvo-windows-package.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
source_dir="$scratch/source"
mkdir -p "$source_dir"
git ls-files -z --cached --deduplicate |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar -c -f - --null --no-recursion --files-from=- | tar -x -f - -C "$source_dir"

build="$scratch/build"
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-mingw64.cmake" \
  -DTALVO_WINDOWS_DEPS_PREFIX="$root/build/windows-deps/prefix" -DCMAKE_BUILD_TYPE=Release \
  -DTALVO_BUILD_TESTS=OFF -DTALVO_WARNINGS_AS_ERRORS=ON >"$scratch/configure.log" 2>&1 || {
  tail -n 40 "$scratch/configure.log" >&2
  exit 1
}
targets=(talvo-png)
has_program=no
if ninja -C "$build" -t targets all 2>/dev/null | grep -q '^talvo-image-tool\.exe:'; then
  targets+=(talvo-image-tool)
  has_program=yes
fi
cmake --build "$build" -j "${TALVO_JOBS:-2}" --target "${targets[@]}" >"$scratch/build.log" 2>&1 || {
  tail -n 40 "$scratch/build.log" >&2
  exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows.sh: no project version in the build" >&2; exit 1; }

name="talvo-image-tool-$version-windows-x64"
stage="$scratch/$name"
mkdir -p "$stage"
cp "$build/tools/talvo-png.exe" "$stage/"
[ "$has_program" = no ] || cp "$(find "$build" -name talvo-image-tool.exe -print -quit)" "$stage/"
x86_64-w64-mingw32-strip "$stage"/*.exe
cp "$source_dir/LICENSE" "$stage/LICENSE.txt"
cp "$source_dir/docs/ja/guide.md" "$stage/guide-ja.md"
if [ -d "$source_dir/docs/ja/images" ]; then cp -r "$source_dir/docs/ja/images" "$stage/images"; fi

zip_file="$out/$name.zip"
setup_file="$out/$name-setup.exe"
rm -f "$zip_file" "$setup_file"
(cd "$scratch" && zip -q -r -X "$zip_file" "$name")

defines=(-DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup_file")
[ "$has_program" = no ] || defines+=(-DHAS_PROGRAM)
makensis -V2 "${defines[@]}" "$source_dir/packaging/windows/installer.nsi" >"$scratch/nsis.log" 2>&1 || {
  cat "$scratch/nsis.log" >&2
  exit 1
}
echo "$zip_file"
echo "$setup_file"
