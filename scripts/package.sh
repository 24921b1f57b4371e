#!/usr/bin/env bash
# Builds the Debian package: installs what is missing, builds the programs in
# build/package (the release configuration without the test suites) and runs
# cpack there. Prints the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_TESTS=OFF -DTALVO_BUILD_GUI=ON
cmake --build build/package
cpack --config build/package/CPackConfig.cmake -B build/package
ls -1 "$PWD"/build/package/*.deb
