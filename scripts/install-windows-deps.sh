#!/usr/bin/env bash
# Installs what the Windows build needs on Debian 12 and builds the libraries
# that Debian does not package for MinGW: libjpeg-turbo (the program's JPEG
# encoder), libpng (the tests' independent decoder) and GoogleTest, all static,
# into build/windows-deps/ (or the folder given as the first argument); and
# zlib, which Debian does package for MinGW, but built the way Debian builds
# the Linux zlib1g, as the MinGW package's build deflates about a third slower.
# Idempotent: a library already built there is reused.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
deps=${1:-$root/build/windows-deps}
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  nasm nsis wine64 xvfb xauth zip openbox locales
  cmake ninja-build dpkg-dev googletest
  g++ libx11-dev x11-utils
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
updated=no
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  updated=yes
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# The wine prefix runs in Japanese so that menus and dialogs render their text.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  if ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'ja_JP.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

# Source packages come from the same archive as the binary ones.
source_list=/etc/apt/sources.list.d/talvo-debian-src.sources
ensure_source_entry() {
  if apt-get source --print-uris -qq libpng1.6 >/dev/null 2>&1; then return; fi
  if [ ! -f "$source_list" ]; then
    local uris suites
    uris=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    suites=$(awk '/^Suites:/ {$1=""; print; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    : "${uris:=http://deb.debian.org/debian}"
    : "${suites:= bookworm bookworm-updates}"
    printf 'Types: deb-src\nURIs: %s\nSuites:%s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$uris" "$suites" | "${sudo_cmd[@]}" tee "$source_list" >/dev/null
  fi
  "${sudo_cmd[@]}" apt-get update -qq
  updated=yes
}

toolchain=$root/cmake/toolchain-mingw64.cmake
prefix=$deps/prefix
sources=$deps/sources
mkdir -p "$prefix" "$sources"

# Fetches and unpacks one Debian source package (patches applied) into
# $sources and prints its folder.
fetch_source() {
  local package=$1
  local folder
  folder=$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name "${2}-*" | head -n 1)
  if [ -z "$folder" ]; then
    ensure_source_entry
    (cd "$sources" && apt-get source -qq "$package" >/dev/null 2>&1)
    folder=$(find "$sources" -mindepth 1 -maxdepth 1 -type d -name "${2}-*" | head -n 1)
  fi
  [ -n "$folder" ] || { echo "no source for $package" >&2; exit 1; }
  echo "$folder"
}

cmake_build() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -Wno-dev "$@" >/dev/null
  cmake --build "$build" -j "${TALVO_JOBS:-2}" >/dev/null
  cmake --install "$build" >/dev/null
}

# zlib from the source of Debian's Linux zlib1g, with that package's
# optimisation flags (-O3, unaligned loads in the match search), so that both
# programs run the same deflate code and write the same bytes. The prefix comes
# before the MinGW system folder in the toolchain's search path.
if [ ! -f "$prefix/lib/libz.a" ]; then
  echo "Building zlib for Windows"
  src=$(fetch_source zlib zlib)
  build=$deps/build-zlib
  rm -rf "$build"
  mkdir -p "$build" "$prefix/lib" "$prefix/include"
  for name in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
    trees uncompr zutil; do
    x86_64-w64-mingw32-gcc-posix -O3 -DUNALIGNED_OK -D_REENTRANT -c "$src/$name.c" -o "$build/$name.o"
  done
  x86_64-w64-mingw32-gcc-ar-posix rcs "$build/libz.a" "$build"/*.o
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  cp "$build/libz.a" "$prefix/lib/"
fi

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
  echo "Building libjpeg-turbo for Windows"
  src=$(fetch_source libjpeg-turbo libjpeg-turbo)
  cmake_build "$src" "$deps/build-jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
fi

if [ ! -f "$prefix/lib/libpng.a" ] && [ ! -f "$prefix/lib/libpng16.a" ]; then
  echo "Building libpng for Windows"
  src=$(fetch_source libpng1.6 libpng1.6)
  cmake_build "$src" "$deps/build-png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
fi

if [ ! -f "$prefix/lib/libgtest.a" ]; then
  echo "Building GoogleTest for Windows"
  cmake_build /usr/src/googletest "$deps/build-gtest" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
fi

echo "Windows libraries in $prefix"
