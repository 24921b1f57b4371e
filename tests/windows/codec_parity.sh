#!/usr/bin/env bash
# The codec gives the same bytes on both systems: talvo-png.exe under wine
# and the Linux talvo-png decode conformance images to identical BMP files
# (and masks) and encode BMP fixtures to identical PNG files with each
# option; the tIME chunk, which records the moment of writing, is left out
# of the comparison.
#
#   codec_parity.sh LINUX_TALVO_PNG WINDOWS_TALVO_PNG_EXE DATA_DIR
# Runs in the project's wine prefix (scripts/wine-env.sh).
set -euo pipefail
helpers=$(dirname "$(realpath "$0")")/parity_helpers.sh
linux_tool=$(realpath "$1")
windows_tool=$(realpath "$2")
data=$(cd "$3" && pwd)
# shellcheck source=scripts/wine-env.sh
source "$(dirname "$0")/../../scripts/wine-env.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# shellcheck source=tests/windows/parity_helpers.sh
source "$helpers"

decode_same() {
  local image=$1
  "$linux_tool" decode "$image" linux.bmp --mask linux-mask.bmp >/dev/null 2>&1 || return 1
  "$wine64" "$windows_tool" decode "$(windows_path "$image")" windows.bmp --mask windows-mask.bmp >/dev/null 2>&1 ||
    return 1
  cmp -s linux.bmp windows.bmp || return 1
  [ ! -e linux-mask.bmp ] && [ ! -e windows-mask.bmp ] && return 0
  cmp -s linux-mask.bmp windows-mask.bmp
}

encode_same() {
  local image=$1
  shift
  rm -f linux.png windows.png
  "$linux_tool" encode "$image" linux.png "$@" >/dev/null 2>&1 || return 1
  "$wine64" "$windows_tool" encode "$(windows_path "$image")" windows.png "$@" >/dev/null 2>&1 || return 1
  same_png linux.png windows.png
}

for name in basn0g01 basn0g16 basn2c08 basn3p04 basn4a16 basn6a08 basi6a16 basi3p02 tbrn2c08 f04n2c08 z09n2c08; do
  rm -f linux*.bmp windows*.bmp
  check "decode $name" decode_same "$data/pngsuite/$name.png"
done

for bmp in "$data"/bmp/core-*.bmp; do
  name=$(basename "$bmp")
  check "encode $name" encode_same "$bmp"
  check "encode $name --interlace --filter 0 --level 9" encode_same "$bmp" --interlace --filter 0 --level 9
  check "encode $name --gray --filter 5 --idat-size 256" encode_same "$bmp" --gray --filter 5 --idat-size 256
done

echo "codec parity: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
