#!/usr/bin/env bash
# Installs what the build needs plus the packages only the benchmark uses: the
# peer codecs it measures against, the wallpapers its corpus is made from, and
# Xvfb and ImageMagick for the screenshot and the program comparison.
set -euo pipefail

exec bash "$(dirname "$0")/../scripts/install-deps.sh" \
  libpng-dev libspng-dev libstb-dev liblodepng-dev plasma-workspace-wallpapers imagemagick xvfb xauth qt6-base-dev
