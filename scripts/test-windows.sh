#!/usr/bin/env bash
# Builds the Windows programs and test suites with the MinGW-w64 cross
# compiler and runs the suites under wine64, without a display. Installs what
# is missing first (scripts/install-windows-deps.sh). The wine prefix lives in
# build/windows/wineprefix, so nothing touches the user's ~/.wine.
#
#   scripts/test-windows.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-windows-deps.sh

cmake --preset windows
cmake --build --preset windows -j "${TALVO_JOBS:-2}"

# The same environment as the windows test preset, for the prefix set-up.
# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"

# One X display for the whole run (a private Xvfb unless DISPLAY is set): the
# prefix's desktop process lives on the display it was started with, so a
# display per test program could vanish under the next one's windows.
xvfb_pid=
start_display() {
  local n
  for n in $(seq 90 250); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      if [ -S "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  echo "no X display could be started for the Windows front-end tests" >&2
  return 1
}
stop_all() {
  "$wineserver" -k >/dev/null 2>&1 || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap stop_all EXIT
[ -n "${DISPLAY:-}" ] || start_display

# One wine server for the whole run, and the prefix's background services
# started now with their output going nowhere: a service started by a test
# program would inherit its output pipe and keep CTest waiting for its end.
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1 || true # fails when one runs already
"$wine64" wineboot -u </dev/null >/dev/null 2>&1
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1

# A test that fails is run once more before it counts as failed: under wine
# on a busy machine, a helper process with a console of its own now and then
# does not come up (seen once in five full runs); a real fault fails twice.
ctest --preset windows --repeat until-pass:2 "$@"

# The codec's bytes on both systems, when the Linux build is there
# (scripts/test.sh builds it first).
if [ -x build/release/tools/talvo-png ]; then
  bash tests/windows/codec_parity.sh build/release/tools/talvo-png build/windows/tools/talvo-png.exe tests/data
else
  echo "codec parity skipped: no Linux build in build/release (cmake --preset release)"
fi

# The program's JPEG and PNG files on both systems, likewise.
if [ -x build/release/app/qt/talvo-image-tool ] && [ -x build/release/tools/talvo-png ]; then
  bash tests/windows/program_parity.sh build/release/app/qt/talvo-image-tool build/windows/app/win32/talvo-image-tool.exe \
    tests/data
else
  echo "program parity skipped: no Linux program in build/release (cmake --preset release)"
fi

# A drop from another X client over the desktop's drag and drop (XDND): the
# drag source is a host program, built with the host compiler.
mkdir -p build/windows-host
"${CXX:-c++}" -std=c++20 -O2 -Wall -Wextra -Werror -o build/windows-host/xdnd_drop tests/windows/xdnd_drop.cpp -lX11
bash tests/windows/desktop_drop_test.sh build/windows/app/win32/talvo-image-tool.exe build/windows/tools/talvo-png.exe \
  build/windows-host/xdnd_drop tests/data

# Both packages, and the installer installed, run and uninstalled silently.
mapfile -t packages < <(bash scripts/package-windows.sh)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
bash tests/windows/package_test.sh "${packages[1]}" "${packages[0]}" "$version"
