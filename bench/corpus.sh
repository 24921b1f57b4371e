#!/usr/bin/env bash
# Builds the benchmark corpus from pictures shipped in Debian packages
# (plasma-workspace-wallpapers photos, a screenshot of the program under Xvfb)
# converted with ImageMagick into the PNG kinds the decoders meet: RGB photos,
# palette, grey, 16-bit, Adam7, RGBA; and a 12-megapixel 24-bit BMP for the
# BMP and program figures. Usage: bench/corpus.sh OUT_DIR [talvo-image-tool]
set -euo pipefail

out=${1:?usage: corpus.sh OUT_DIR [talvo-image-tool]}
program=${2:-}
convert=/usr/bin/convert  # ImageMagick's own, not a stand-in earlier on PATH
walls=/usr/share/wallpapers
mkdir -p "$out"

for need in "$walls/Autumn" "$walls/Path" "$walls/ColorfulCups" "$walls/Canopee"; do
  [ -d "$need" ] || { echo "missing $need: run bench/install-deps.sh" >&2; exit 1; }
done

png() { # source, name, PNG kind prefix, extra options... (zlib level 6, ImageMagick's filters)
  local src=$1 name=$2 kind=$3
  shift 3
  [ -s "$out/$name" ] || "$convert" "$src" -strip -define png:compression-level=6 "$@" "$kind$out/$name"
}

png "$walls/Autumn/contents/images/2560x1600.jpg" photo-autumn.png PNG24:
png "$walls/Path/contents/images/2560x1600.jpg" photo-path.png PNG24:
png "$walls/ColorfulCups/contents/images/2560x1600.jpg" photo-cups.png PNG24:
png "$walls/Canopee/contents/images/3840x2160.png" render-canopee.png PNG24:
png "$walls/BytheWater/contents/images/2560x1600.jpg" palette-water.png PNG8: -colors 256
png "$walls/FallenLeaf/contents/images/2560x1600.jpg" grey-leaf.png PNG8: -colorspace Gray -depth 8
png "$walls/Kite/contents/images/2560x1600.jpg" deep16-kite.png PNG48: -depth 16
png "$walls/Path/contents/images/2560x1600.jpg" adam7-path.png PNG24: -interlace PNG
if [ ! -s "$out/rgba-glow.png" ]; then
  "$convert" "$walls/EveningGlow/contents/images/2560x1600.jpg" \( -size 1600x2560 gradient:white-black -rotate 90 \) \
    -alpha off -compose CopyOpacity -composite -strip -define png:compression-level=6 PNG32:"$out/rgba-glow.png"
fi

# A screenshot: the program's window over a wallpaper on a 1920x1080 Xvfb screen.
if [ -n "$program" ] && [ ! -s "$out/screenshot-ui.png" ]; then
  wallpaper=$walls/Kokkini/contents/images/1920x1080.png
  [ -f "$wallpaper" ] || wallpaper=$walls/Autumn/contents/images/1920x1080.jpg
  xvfb-run -a -s "-screen 0 1920x1080x24" sh -c \
    "display -window root -resize 1920x1080! '$wallpaper'; '$program' & p=\$!; sleep 3;
     import -window root -strip -define png:compression-level=6 PNG24:'$out/screenshot-ui.png'; kill \$p" \
    || echo "no screenshot taken" >&2
fi

# The 12-megapixel BMP the program figures use (kept apart from the PNGs).
mkdir -p "$out/bmp"
[ -s "$out/bmp/photo-12mp.bmp" ] ||
  "$convert" "$walls/Autumn/contents/images/2560x1600.jpg" -resize '4000x3000!' -type TrueColor BMP3:"$out/bmp/photo-12mp.bmp"
ls -la "$out" "$out/bmp"
