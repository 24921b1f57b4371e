#!/usr/bin/env bash
# Starts the program under a virtual X display and saves pictures of the main
# window and both dialogs, so a person can look at them.
#   scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
# BUILD_DIR defaults to build, OUT_DIR to BUILD_DIR/screenshots. The program
# runs from a copy in a scratch folder, so its INI file lands there and the
# settings of the build folder stay untouched.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$build/screenshots}"
program="$build/app/talvo-image-tool"
[ -x "$program" ] || { echo "no program at $program; build the talvo-image-tool target first" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$program" "$scratch/"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 640x480x24" "$scratch/talvo-image-tool" --screenshot-dialogs "$out"
ls -l "$out"
