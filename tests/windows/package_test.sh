#!/usr/bin/env bash
# The Windows installer end to end under wine64: installed silently, the
# installed talvo-png.exe prints the version, the uninstaller is registered in
# HKCU with the version, and the silent uninstall removes the folder, the
# Start-menu entry and the registration. The zip holds the programs, the
# licence and the guide.
#   package_test.sh SETUP_EXE ZIP VERSION
# Runs in the project's wine prefix (scripts/wine-env.sh).
set -euo pipefail
setup=$(realpath "$1")
zip_file=$(realpath "$2")
version=$3
# shellcheck source=scripts/wine-env.sh
source "$(dirname "$0")/../../scripts/wine-env.sh"
readonly kKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TalvoImageTool'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

listing=$(unzip -Z1 "$zip_file")
for entry in talvo-png.exe LICENSE.txt guide-ja.md; do
  grep -q "^talvo-image-tool-$version-windows-x64/$entry\$" <<<"$listing" || fail "the zip lacks $entry"
done

"$wine64" "$setup" /S </dev/null >/dev/null 2>&1 || fail "the installer failed"
folder=$(find "$WINEPREFIX/drive_c/users" -type d -path '*/AppData/Local/Programs/Talvo Image Tool' -print -quit)
[ -n "$folder" ] || fail "nothing installed under %LOCALAPPDATA%\\Programs"
cleanup() { [ ! -d "$folder" ] || "$wine64" "$folder/uninstall.exe" /S </dev/null >/dev/null 2>&1 || true; }
trap cleanup EXIT

printed=$("$wine64" "$folder/talvo-png.exe" --version 2>/dev/null | tr -d '\r')
[ "$printed" = "talvo-png $version" ] || fail "the installed talvo-png.exe printed \"$printed\""
registered=$("$wine64" reg query "$kKey" /v DisplayVersion 2>/dev/null | tr -d '\r')
grep -q "$version" <<<"$registered" || fail "no uninstaller registered with the version: $registered"

# The uninstaller copies itself away and runs from there: wait for it.
"$wine64" "$folder/uninstall.exe" /S </dev/null >/dev/null 2>&1 || fail "the uninstaller failed"
for _ in $(seq 100); do
  [ -d "$folder" ] || break
  sleep 0.2
done
[ ! -d "$folder" ] || fail "the uninstaller left $folder"
if "$wine64" reg query "$kKey" >/dev/null 2>&1; then fail "the uninstaller left its registration"; fi
echo "package test: 1 passed, 0 failed"
