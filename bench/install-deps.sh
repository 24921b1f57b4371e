#!/usr/bin/env bash
# Installs the Debian 12 packages only the benchmark needs: the peer decoders
# and encoders it measures against, Google Benchmark's headers for DoNotOptimize
# style barriers are not used; the harness is our own.
set -euo pipefail

packages=(libpng-dev libspng-dev libstb-dev liblodepng-dev imagemagick xvfb xauth
  desktop-base qt6-base-dev time)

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
