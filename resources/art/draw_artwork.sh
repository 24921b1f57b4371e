#!/usr/bin/env bash
# Draws the program's pictures into resources/ with ImageMagick and the IPA
# Gothic face:
#   background.png  195x123, the main window's invitation to drop files
#   sample.png      281x193, the settings dialog's sample picture
#   icon.png        32x32, 16 colours, the program icon
#   icons/talvo-image-tool-N.png  the same icon at the other sizes of the
#                   desktop's icon theme: 16 with 16 colours, 48 and up in
#                   true colour with alpha
# The lettering is set one character at a time with a small tilt and jitter
# and a thick stroke, so it reads as written by hand with a marker.
set -euo pipefail

convert=/usr/bin/convert
font=/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf
out="$(cd "$(dirname "$0")/.." && pwd)"

# letters LINE X Y SIZE -> -draw arguments for one line, each character tilted.
letters() {
  local text="$1" x="$2" y="$3" size="$4" i=0 ch angle dy
  local -a tilts=(-7 5 -3 8 -6 4 -8 6)
  local -a jitter=(0 3 -2 2 -3 1 3 -1)
  while IFS= read -r -n1 ch; do
    [ -z "$ch" ] && continue
    angle=${tilts[$((i % 8))]}
    dy=${jitter[$((i % 8))]}
    printf -- "-draw\ntranslate %d,%d rotate %d text 0,0 '%s'\n" "$x" "$((y + dy))" "$angle" "$ch"
    x=$((x + size + 1))
    i=$((i + 1))
  done <<<"$text"
}

draw_lines() {
  local -a args=()
  local line
  while IFS= read -r line; do args+=("$line"); done < <(letters "ここに" 22 52 34; letters "どらっぐ！" 12 106 31)
  "$convert" -size 195x123 xc:'#FFE83A' \
    -fill '#FFF59A' -draw 'ellipse 150,26 40,16 0,360' -draw 'ellipse 40,100 30,10 0,360' \
    -font "$font" -fill black -stroke black -strokewidth 2 -pointsize 34 \
    "${args[@]:0:6}" -pointsize 31 "${args[@]:6}" \
    -stroke none \
    -colors 16 -define png:color-type=3 -strip "$out/background.png"
}

draw_sample() {
  "$convert" -size 281x193 gradient:'#7EC8F5'-'#E4F4FF' \
    -fill '#FFD23F' -stroke '#F2A900' -draw 'circle 228,44 228,20' \
    -stroke none -fill white -draw 'ellipse 70,40 34,12 0,360' -draw 'ellipse 98,34 24,12 0,360' \
    -fill '#5BAA3C' -draw 'ellipse 70,190 130,62 0,360' \
    -fill '#3F8F2A' -draw 'ellipse 230,200 120,74 0,360' \
    -fill '#8B5A2B' -draw 'rectangle 120,118 128,150' \
    -fill '#2E7D32' -draw 'circle 124,110 124,88' \
    -fill '#C0392B' -draw 'rectangle 176,126 214,156' -draw 'polygon 170,127 195,104 220,127' \
    -fill '#FFF3C4' -draw 'rectangle 190,138 200,156' \
    -colors 64 -define png:color-type=3 -strip "$out/sample.png"
}

# draw_icon SIZE OUTPUT [OPTIONS...]: the icon designed on a 32x32 grid,
# scaled to SIZE; OPTIONS go before the output (colour reduction).
draw_icon() {
  local size="$1" output="$2" scale
  shift 2
  scale=$(awk -v size="$size" 'BEGIN { printf "%g", size / 32 }')
  "$convert" -size "${size}x${size}" xc:none \
    -fill '#FFE83A' -stroke black -strokewidth 1 -draw "scale $scale,$scale roundrectangle 1,1 30,30 5,5" \
    -fill none -stroke '#C00000' -strokewidth 2 -draw "scale $scale,$scale circle 16,16 16,5" \
    -stroke none -fill '#C00000' -font "$font" -pointsize "$(awk -v scale="$scale" 'BEGIN { printf "%g", 16 * scale }')" \
    -gravity center -annotate +0+0 'C' \
    "$@" -strip "$output"
}

draw_icons() {
  draw_icon 32 "PNG8:$out/icon.png" -colors 16
  mkdir -p "$out/icons"
  draw_icon 16 "PNG8:$out/icons/talvo-image-tool-16.png" -colors 16
  local size
  for size in 48 64 128 256; do
    draw_icon "$size" "PNG32:$out/icons/talvo-image-tool-$size.png"
  done
}

draw_lines
draw_sample
draw_icons
