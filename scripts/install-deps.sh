#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libjpeg62-turbo-dev libfreetype-dev libfontconfig-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n qt6-l10n-tools fonts-ipafont-gothic fonts-dejavu-core
  libgtest-dev libgmock-dev xvfb xauth openbox libxcb1-dev libpng-dev pngcheck imagemagick
  qt6-qpa-plugins desktop-file-utils appstream
  clang libclang-rt-14-dev clang-format
  debhelper dpkg-dev fakeroot lintian git # scripts/package.sh: dpkg-buildpackage over debian/, then lintian
  "$@" # packages a caller needs as well (bench/install-deps.sh)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
