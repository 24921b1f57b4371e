#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Formatting first: it takes seconds and needs no build.
bash scripts/check-format.sh
cmake --preset release
cmake --build --preset release
ctest --preset release
# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize
# The Windows build, cross-compiled, with its suite under wine64.
bash scripts/test-windows.sh
