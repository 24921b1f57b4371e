#!/usr/bin/env bash
# The program gives the same bytes on both systems: talvo-image-tool.exe under
# wine and the Linux talvo-image-tool, each given the same INI file beside a
# copy of itself, stamp BMP pictures (24-bit, 8-bit, 4-bit and 1-bit) in
# --batch mode and save them as JPEG and as PNG.
#
# The notice is drawn by GDI on Windows and by FreeType on Linux, both with
# the same face (IPAGothic: wine's GDI finds the host's fonts). The two lay
# the notice out alike (the same cell, at the same place) but rasterise and
# smooth the glyphs differently, so the pixels of the letters differ. Hence
# two comparisons:
#  - whole files, byte for byte (PNG files but for the tIME chunk, which
#    records the moment of writing): the notice in the colour of its opaque
#    background, so that the stamp is the cell alone. This covers the cell's
#    size and place, the palette made to hold the exact colours, the pixel
#    conversions, the JPEG and PNG encoders and the file names, in both
#    corners, for each depth and both formats;
#  - pixels, with the usual black notice on white and on a clear background:
#    the decoded PNG files may differ only inside the notice's cell (found
#    from the first comparison); everything else must be identical.
#
#   program_parity.sh LINUX_PROGRAM WINDOWS_PROGRAM_EXE DATA_DIR
# Runs in the project's wine prefix (scripts/wine-env.sh); needs the Linux
# talvo-png beside the Linux program's build (TALVO_PNG overrides).
set -euo pipefail
helpers=$(dirname "$(realpath "$0")")/parity_helpers.sh
linux_program=$(realpath "$1")
windows_program=$(realpath "$2")
data=$(cd "$3" && pwd)
talvo_png=$(realpath "${TALVO_PNG:-$(dirname "$linux_program")/../../tools/talvo-png}")
# shellcheck source=scripts/wine-env.sh
source "$(dirname "$0")/../../scripts/wine-env.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir linux windows
# Each program reads the INI file beside itself when its folder can be written.
cp "$linux_program" linux/talvo-image-tool
cp "$windows_program" windows/talvo-image-tool.exe
# shellcheck source=tests/windows/parity_helpers.sh
source "$helpers"

# INI values: colours are 0x00BBGGRR.
black=0
white=16777215
ochre=3368601 # 0x336699: in none of the fixtures' palettes

write_ini() {
  local format=$1 word_color=$2 back_color=$3 back_trans=$4 corner=$5
  for side in linux windows; do
    cat >"$side/talvo-image-tool.ini" <<INI
[basic]
Position=0
[colors]
back_color=$back_color
word_color=$word_color
back_trans=$back_trans
[font]
name=IPAGothic
[position]
top=$corner
left=$corner
[save]
format=$format
imagequality=8
INI
  done
}

extension_of() { [ "$1" = 0 ] && echo jpg || echo png; }

# Stamps one picture with both programs; each output is kept as
# OUT-linux.EXT and OUT-windows.EXT.
stamp_both() {
  local bmp=$1 extension=$2 out=$3 name
  name=$(basename "$bmp" .bmp)
  rm -f linux/"$name".* windows/"$name".*
  cp "$bmp" linux/ && cp "$bmp" windows/
  QT_QPA_PLATFORM=offscreen linux/talvo-image-tool --batch "linux/$name.bmp" >/dev/null 2>&1 || return 1
  "$wine64" windows/talvo-image-tool.exe --batch "$(windows_path "$scratch/windows/$name.bmp")" >/dev/null 2>&1 ||
    return 1
  mv "linux/$name.$extension" "$out-linux.$extension" && mv "windows/$name.$extension" "$out-windows.$extension"
}

stamp_same() {
  local bmp=$1 extension=$2 out=$3
  stamp_both "$bmp" "$extension" "$out" || return 1
  if [ "$extension" = png ]; then
    same_png "$out-linux.png" "$out-windows.png"
  else
    cmp -s "$out-linux.jpg" "$out-windows.jpg"
  fi
}

for format in 0 1; do
  extension=$(extension_of "$format")
  for corner in 0 1; do
    write_ini "$format" "$ochre" "$ochre" 0 "$corner"
    for bmp in "$data"/stamp/stamp-*.bmp; do
      name=$(basename "$bmp" .bmp)
      check "$name.bmp as $extension, solid notice cell, corner $corner" \
        stamp_same "$bmp" "$extension" "solid-$name-$corner"
    done
  done
done

# Offsets of the bytes two 24-bit BMP files of the same size differ in, as
# "x y" pixel positions (rows counted from the bottom, as stored).
differing_pixels() {
  local a=$1 b=$2 offset width stride
  offset=$(od -An -tu4 -j10 -N4 "$a" | tr -d ' ')
  width=$(od -An -tu4 -j18 -N4 "$a" | tr -d ' ')
  stride=$((((width * 24 + 31) / 32) * 4))
  cmp -l "$a" "$b" | awk -v offset="$offset" -v stride="$stride" \
    '{ at = $1 - 1 - offset; print int((at % stride) / 3), int(at / stride) }' | sort -u
}

# The usual notice may differ only inside its cell: the pixels where the
# Linux program's solid stamp and its usual notice differ.
differs_only_in_cell() {
  local bmp=$1 back_trans=$2 corner=$3 name cell outside inside
  name=$(basename "$bmp" .bmp)
  stamp_both "$bmp" png "notice-$back_trans" || return 1
  "$talvo_png" decode "solid-$name-$corner-linux.png" solid.bmp >/dev/null || return 1
  "$talvo_png" decode "notice-$back_trans-linux.png" linux.bmp >/dev/null || return 1
  "$talvo_png" decode "notice-$back_trans-windows.png" windows.bmp >/dev/null || return 1
  [ "$(stat -c %s linux.bmp)" = "$(stat -c %s windows.bmp)" ] || return 1
  cell=$(differing_pixels solid.bmp linux.bmp |
    awk 'NR == 1 { x0 = x1 = $1; y0 = y1 = $2 }
         { if ($1 < x0) x0 = $1; if ($1 > x1) x1 = $1; if ($2 < y0) y0 = $2; if ($2 > y1) y1 = $2 }
         END { if (NR) print x0, y0, x1, y1 }')
  [ -n "$cell" ] || return 1
  read -r outside inside < <(differing_pixels linux.bmp windows.bmp | awk -v cell="$cell" '
    BEGIN { split(cell, c, " ") }
    { if ($1 >= c[1] && $1 <= c[3] && $2 >= c[2] && $2 <= c[4]) inside++; else outside++ }
    END { print outside + 0, inside + 0 }')
  echo "  notice on back_trans=$back_trans: $inside pixels of the cell $cell differ, $outside outside it"
  [ "$outside" -eq 0 ]
}

for back_trans in 0 1; do
  corner=$back_trans
  write_ini 1 "$black" "$white" "$back_trans" "$corner"
  check "stamp-24bit.bmp as png, usual notice, back_trans=$back_trans: alike outside the cell" \
    differs_only_in_cell "$data/stamp/stamp-24bit.bmp" "$back_trans" "$corner"
done

echo "program parity: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
