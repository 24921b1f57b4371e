#!/usr/bin/env bash
# Takes the user guide's pictures of the program's windows under a virtual X
# display: main-window.png, settings-dialog.png and about-box.png, each window
# at its real size, shown with the default settings, and recompresses each
# with the program's own PNG codec at level 9, keeping the smallest filter.
#   scripts/screenshots.sh [--all] [BUILD_DIR] [OUT_DIR]
# BUILD_DIR defaults to build/release, OUT_DIR to docs/ja/images. --all also
# saves the pictures only a developer looks at (menus, choosers, whole screen).
# Needs the talvo-screenshots and talvo-png targets built.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
all=()
if [ "${1:-}" = "--all" ]; then
  all=(--all)
  shift
fi
build="${1:-$root/build/release}"
out="${2:-$root/docs/ja/images}"
tool="$build/tools/talvo_screenshots/talvo-screenshots"
codec="$build/tools/talvo-png"
for program in "$tool" "$codec"; do
  [ -x "$program" ] || { echo "no program at $program; build the talvo-screenshots and talvo-png targets first" >&2; exit 1; }
done

mkdir -p "$out"
out="$(cd "$out" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 640x480x24" "$tool" "${all[@]}" "$scratch"

for picture in "$scratch"/*.png; do
  name="$(basename "$picture")"
  "$codec" decode "$picture" "$scratch/picture.bmp"
  best="$picture"
  for filter in 0 1 2 3 4 5; do
    "$codec" encode "$scratch/picture.bmp" "$scratch/filter$filter.png" --level 9 --filter "$filter"
    if [ "$(stat -c %s "$scratch/filter$filter.png")" -lt "$(stat -c %s "$best")" ]; then
      best="$scratch/filter$filter.png"
    fi
  done
  cp "$best" "$out/$name"
  rm -f "$scratch"/filter*.png "$scratch/picture.bmp"
done
ls -l "$out"
