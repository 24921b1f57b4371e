#!/usr/bin/env bash
# Regenerates the BMP fixtures in this folder with ImageMagick's convert.
# Each NAME.bmp comes with NAME.rgba: its pixels as decoded by convert, four
# bytes (red, green, blue, alpha) per pixel, top row first.
# V4 headers and top-down rows cannot be asked of convert; those fixtures are
# derived from its V5 and bottom-up output by moving bytes only.
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
export LC_ALL=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 13 x 7 pixels: an odd width, so every depth has row padding.
awk 'BEGIN { printf "P6\n13 7\n255\n";
  for (y = 0; y < 7; y++) for (x = 0; x < 13; x++)
    printf "%c%c%c", (x * 20) % 256, (y * 40 + x * 3) % 256, (255 - x * 19 + y * 7) % 256 }' >"$tmp/rgb.ppm"
awk 'BEGIN { printf "P7\nWIDTH 13\nHEIGHT 7\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  for (y = 0; y < 7; y++) for (x = 0; x < 13; x++)
    printf "%c%c%c%c", (x * 20) % 256, (y * 40 + x * 3) % 256, (255 - x * 19 + y * 7) % 256, (x * 17 + y * 30) % 256 }' >"$tmp/rgba.pam"

rgb="$tmp/rgb.ppm"
rgba="$tmp/rgba.pam"
$IM "$rgb" -colors 2 -type Palette BMP3:info-1bit.bmp
$IM "$rgb" -colors 12 -type Palette -compress None BMP3:info-4bit.bmp
$IM "$rgb" -colors 40 -type Palette -compress None BMP3:info-8bit.bmp
$IM "$rgb" -colors 40 -type Palette -compress RLE BMP3:info-rle8.bmp
$IM "$rgb" -type TrueColor BMP3:info-24bit.bmp
$IM "$rgba" -define bmp3:alpha=true BMP3:info-32bit.bmp
$IM "$rgb" -colors 2 -type Palette BMP2:core-1bit.bmp
$IM "$rgb" -colors 12 -type Palette BMP2:core-4bit.bmp
$IM "$rgb" -colors 40 -type Palette BMP2:core-8bit.bmp
$IM "$rgb" -type TrueColor BMP2:core-24bit.bmp
$IM "$rgb" -colors 40 -type Palette -compress None BMP:v5-8bit.bmp
$IM "$rgb" -colors 40 -type Palette -compress RLE BMP:v5-rle8.bmp
$IM "$rgb" -type TrueColor BMP:v5-24bit.bmp
$IM "$rgb" -type TrueColor -define bmp:subtype=RGB555 BMP:v5-rgb555.bmp
$IM "$rgb" -type TrueColor -define bmp:subtype=RGB565 BMP:v5-rgb565.bmp
$IM "$rgba" -define bmp:subtype=ARGB1555 BMP:v5-argb1555.bmp
$IM "$rgba" -define bmp:subtype=ARGB4444 BMP:v5-argb4444.bmp
$IM "$rgba" BMP:v5-bgra32.bmp

u32() { od -An -tu4 -j"$2" -N4 "$1" | tr -d ' '; }
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

# A V4 header is a V5 header without its last 16 bytes.
to_v4() {
  local src=$1 dst=$2 size offset
  size=$(stat -c %s "$src")
  offset=$(u32 "$src" 10)
  {
    printf 'BM'
    printf "$(le32 $((size - 16)))"
    head -c 10 "$src" | tail -c 4
    printf "$(le32 $((offset - 16)))"
    printf "$(le32 108)"
    head -c 122 "$src" | tail -c 104
    tail -c +139 "$src"
  } >"$dst"
}
to_v4 v5-24bit.bmp v4-24bit.bmp
to_v4 v5-rgb565.bmp v4-rgb565.bmp

# Top-down: the same rows in the opposite order and a negative height.
to_top_down() {
  local src=$1 dst=$2 offset width height bits stride
  offset=$(u32 "$src" 10)
  width=$(u32 "$src" 18)
  height=$(u32 "$src" 22)
  bits=$(od -An -tu2 -j28 -N2 "$src" | tr -d ' ')
  stride=$((((width * bits + 31) / 32) * 4))
  {
    head -c 22 "$src"
    printf "$(le32 $((4294967296 - height)))"
    head -c "$offset" "$src" | tail -c +27
    for ((row = height - 1; row >= 0; row--)); do
      tail -c +$((offset + row * stride + 1)) "$src" | head -c "$stride"
    done
  } >"$dst"
}
to_top_down info-24bit.bmp topdown-24bit.bmp
to_top_down info-8bit.bmp topdown-8bit.bmp

for f in *.bmp; do
  $IM "$f" -depth 8 "rgba:${f%.bmp}.rgba"
done
