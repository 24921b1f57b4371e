#!/usr/bin/env bash
# Regenerates the pictures in this folder with ImageMagick's convert: 160 x 48
# pixels, large enough for the whole notice in any corner, in each BMP depth
# the program reads (24-bit, 8-bit palette, 4-bit palette, 1-bit).
set -euo pipefail
cd "$(dirname "$0")"
IM=/usr/bin/convert
export LC_ALL=C
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

awk 'BEGIN { printf "P6\n160 48\n255\n";
  for (y = 0; y < 48; y++) for (x = 0; x < 160; x++)
    printf "%c%c%c", (x * 3 + y) % 256, (y * 5 + x) % 256, (255 - x + y * 2) % 256 }' >"$tmp/rgb.ppm"

rgb="$tmp/rgb.ppm"
$IM "$rgb" -type TrueColor BMP3:stamp-24bit.bmp
$IM "$rgb" -colors 200 -type Palette -compress None BMP3:stamp-8bit.bmp
$IM "$rgb" -colors 14 -type Palette -compress None BMP3:stamp-4bit.bmp
$IM "$rgb" -colors 2 -type Palette BMP3:stamp-1bit.bmp
