#!/usr/bin/env bash
# The Debian package end to end, one mode per CTest test:
#   build SOURCE_DIR OUT_DIR scripts/package.sh (dpkg-buildpackage over debian/);
#                            the .deb lands in OUT_DIR
#   contents OUT_DIR BMP     files, metadata and validators of the package; the
#                            manual pages and the guide; its program copied
#                            alone into a folder converts BMP with the INI
#                            file beside it
#   lintian OUT_DIR          lintian --pedantic finds no error and no warning
#   install OUT_DIR BMP      (root) dpkg -i; the installed program converts BMP
#                            with the settings of the user's configuration
#                            folder; dpkg -r, also when a check fails
#   changelog SOURCE_DIR VERSION DATE
#                            debian/changelog's top entry is VERSION of DATE
#   appstream METAINFO       appstreamcli validate --pedantic has nothing to say
# Exit status 77 means skipped, with the reason on standard error.
set -euo pipefail

readonly kSkipped=77
readonly kPackage=talvo-image-tool
readonly kProgram=talvo-image-tool
readonly kIconSizes=(16 32 48 64 128 256)
readonly kManPages=(man/man1/talvo-image-tool.1.gz man/ja/man1/talvo-image-tool.1.gz man/man1/talvo-png.1.gz
  man/ja/man1/talvo-png.1.gz)
readonly kJapaneseManPages=(man/ja/man1/talvo-image-tool.1.gz man/ja/man1/talvo-png.1.gz)
readonly kGuide=guide.md
readonly kJpegSignature=ffd8ff
readonly kPngSignature=89504e470d0a1a0a

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
skip() {
  echo "SKIP: $*" >&2
  exit "$kSkipped"
}
require_tools() {
  local tool
  for tool; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
}

scratch=""
installed=""
cleanup() {
  if [ -n "$installed" ]; then dpkg -r "$kPackage" >/dev/null || echo "could not remove $kPackage" >&2; fi
  if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT
scratch=$(mktemp -d)

# the_deb OUT_DIR: the one package file package_build left there.
the_deb() {
  local debs=("$1"/*.deb)
  [ -f "${debs[0]}" ] || skip "no package in $1: package_build did not produce one"
  [ "${#debs[@]}" -eq 1 ] || fail "more than one package in $1"
  echo "${debs[0]}"
}

# first_bytes_hex FILE COUNT
first_bytes_hex() { head -c "$2" "$1" | od -An -v -tx1 | tr -d ' \n'; }

# expect_picture FILE SIGNATURE: FILE exists and starts with SIGNATURE (hex).
expect_picture() {
  [ -f "$1" ] || fail "$1 was not written"
  local found
  found=$(first_bytes_hex "$1" $((${#2} / 2)))
  [ "$found" = "$2" ] || fail "$1 starts with $found, not $2"
}

# png_size FILE: "WIDTHxHEIGHT" from the IHDR chunk.
png_size() {
  local width height
  width=$(od -An -j16 -N4 -tu1 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  height=$(od -An -j20 -N4 -tu1 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
  echo "${width}x${height}"
}

# run_batch PROGRAM CONFIG_HOME FILE...: runs the batch mode with no display,
# HOME and XDG_CONFIG_HOME inside the scratch folder.
run_batch() {
  local program="$1" config="$2"
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/home" XDG_CONFIG_HOME="$config" \
    "$program" --batch "$@" || fail "$program --batch $* ended with status $?"
}

write_png_setting() {
  mkdir -p "$(dirname "$1")"
  printf '[save]\r\nformat=1\r\n' >"$1"
}

build_package() {
  local source_dir="$1" out_dir="$2" debs
  require_tools git dpkg-buildpackage dh dpkg-deb fakeroot
  git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
    skip "$source_dir is not a git work tree; the package is built from its tracked files"
  rm -rf "$out_dir"
  bash "$source_dir/scripts/package.sh" "$out_dir" </dev/null || fail "scripts/package.sh failed"
  debs=("$out_dir"/*.deb)
  [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "package.sh did not leave exactly one package in $out_dir"
}

check_metadata() {
  local deb="$1" field version depends
  [ "$(dpkg-deb -f "$deb" Package)" = "$kPackage" ] || fail "the package is not named $kPackage"
  for field in Section Maintainer Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
  done

  # Libraries come from dpkg-shlibdeps, the font and Qt's display plugins by hand.
  depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
  local needed
  for needed in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo zlib1g libfreetype6 \
    libfontconfig1 fonts-ipafont-gothic qt6-qpa-plugins; do
    grep -qxF "$needed" <<<"$depends" || fail "Depends lacks $needed: $(dpkg-deb -f "$deb" Depends)"
  done

  # One version everywhere: package, AppStream release, the record the about box reads.
  version=$(dpkg-deb -f "$deb" Version)
  local tree="$2"
  grep -q "<release version=\"$version\"" "$tree"/usr/share/metainfo/*.metainfo.xml ||
    fail "the AppStream record has no release $version"
  strings -a "$tree/usr/bin/$kProgram" | grep -A1 'FileVersion$' | grep -qx "$version" ||
    fail "the packaged program does not carry version $version"
}

check_desktop_files() {
  local tree="$1" desktop="$1/usr/share/applications/$kProgram.desktop" exec icon size
  [ -f "$desktop" ] || fail "no desktop entry $desktop"
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
  # The tree check also finds the desktop entry the AppStream record launches.
  appstreamcli validate-tree --no-net "$tree" || fail "appstreamcli rejects the installed tree"

  # The entry starts a program of the package and names an icon it installs.
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
  [ -x "$tree/usr/bin/$exec" ] || fail "Exec=$exec is not a program of the package"
  grep -qx 'MimeType=image/bmp;' "$desktop" || fail "the entry does not open BMP files"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  for size in "${kIconSizes[@]}"; do
    local file="$tree/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$file" ] || fail "no ${size}x${size} icon $icon"
    [ "$(png_size "$file")" = "${size}x${size}" ] || fail "$file is $(png_size "$file")"
  done
}

# The packaged program alone in a folder: nothing it needs is installed
# beside it, and it takes its INI file from that folder.
check_self_contained() {
  local tree="$1" bmp="$2" alone="$scratch/alone"
  mkdir -p "$alone"
  cp "$tree/usr/bin/$kProgram" "$alone/"
  cp "$bmp" "$alone/picture.bmp"
  run_batch "$alone/$kProgram" "$scratch/config" "$alone/picture.bmp"
  expect_picture "$alone/picture.jpg" "$kJpegSignature"

  write_png_setting "$alone/$kProgram.ini"
  run_batch "$alone/$kProgram" "$scratch/config" "$alone/picture.bmp"
  expect_picture "$alone/picture.png" "$kPngSignature"
  [ ! -e "$scratch/config/$kProgram" ] || fail "a copy in a writable folder used the user's configuration folder"
}

# render_man PAGE: the page as man shows it, on lines too long to wrap, so
# that every space the source puts between two words is still there.
render_man() { LC_ALL=C.UTF-8 MANWIDTH=2000 man -l "$1" 2>/dev/null; }

# A Japanese manual page shows no space after 、 or 。 and none between two
# Japanese characters: groff turns every source line break into one.
check_japanese_spacing() {
  local page="$1" japanese='[\p{Han}\p{Hiragana}\p{Katakana}ー、。「」（）]' text stray
  text=$(render_man "$page")
  [ -n "$text" ] || fail "man cannot show $page"
  stray=$(LC_ALL=C.UTF-8 grep -P "[、。] |$japanese +$japanese" <<<"$text" || true)
  [ -z "$stray" ] || fail "$page shows spaces inside Japanese text:"$'\n'"$stray"
}

# The guide and every picture it shows lie in the documentation folder, and
# every manual page's SEE ALSO names the guide where the package puts it.
check_guide() {
  local tree="$1" doc="$1/usr/share/doc/$kPackage" picture pictures page
  [ -f "$doc/$kGuide" ] || fail "the guide is not installed as /usr/share/doc/$kPackage/$kGuide"
  grep -q '^# ' "$doc/$kGuide" || fail "the installed guide has no heading: it is not the Markdown text"
  mapfile -t pictures < <(grep -oP '!\[[^]]*\]\(\K[^)]+' "$doc/$kGuide")
  [ "${#pictures[@]}" -ge 3 ] || fail "the installed guide shows ${#pictures[@]} pictures, not the three windows"
  for picture in "${pictures[@]}"; do
    [ -f "$doc/$picture" ] || fail "the guide's picture $picture is not installed beside it"
    [ "$(first_bytes_hex "$doc/$picture" 8)" = "$kPngSignature" ] || fail "the guide's picture $picture is not a PNG file"
  done
  for page in "${kManPages[@]}"; do
    render_man "$tree/usr/share/$page" | sed -n '/^\(SEE ALSO\|関連項目\)$/,$p' |
      grep -qF "/usr/share/doc/$kPackage/$kGuide" || fail "/usr/share/$page does not name the guide in its SEE ALSO"
  done
}

# Manual pages (the Japanese ones under ja/), the guide, the copyright file and
# the compressed changelog, each readable.
check_documents() {
  local tree="$1" deb="$2" page doc="$1/usr/share/doc/$kPackage"
  for page in "${kManPages[@]}"; do
    [ -f "$tree/usr/share/$page" ] || fail "no manual page /usr/share/$page"
    gzip -t "$tree/usr/share/$page" || fail "/usr/share/$page is not a whole gzip file"
    grep -q '^\.TH ' <<<"$(zcat "$tree/usr/share/$page")" || fail "/usr/share/$page has no .TH line"
  done
  for page in "${kJapaneseManPages[@]}"; do check_japanese_spacing "$tree/usr/share/$page"; done
  check_guide "$tree"
  [ -f "$doc/copyright" ] || fail "no copyright file"
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
    fail "the copyright file is not in the machine-readable format"
  grep -qx 'License: MIT' "$doc/copyright" || fail "the copyright file does not name the MIT licence"
  [ -f "$doc/changelog.gz" ] || fail "no changelog.gz"
  [[ "$(zcat "$doc/changelog.gz")" == "$kPackage ($(dpkg-deb -f "$deb" Version))"* ]] ||
    fail "changelog.gz does not start with the package's version"
}

check_contents() {
  local deb tree="$scratch/tree"
  require_tools dpkg-deb desktop-file-validate appstreamcli strings man
  deb=$(the_deb "$1")
  dpkg-deb -x "$deb" "$tree"
  [ -x "$tree/usr/bin/$kProgram" ] && [ -x "$tree/usr/bin/talvo-png" ] || fail "the programs are not in /usr/bin"
  check_metadata "$deb" "$tree"
  check_documents "$tree" "$deb"
  check_desktop_files "$tree"
  check_self_contained "$tree" "$2"
}

install_and_remove() {
  local deb bmp="$2" data="$scratch/data" config="$scratch/config"
  [ "$(id -u)" -eq 0 ] || skip "installing the package needs root"
  require_tools dpkg dpkg-query
  deb=$(the_deb "$1")
  if dpkg-query -W -f='${Status}' "$kPackage" 2>/dev/null | grep -q "ok installed"; then
    skip "$kPackage is installed already; leaving it alone"
  fi
  [ ! -e "/usr/bin/$kProgram" ] || skip "/usr/bin/$kProgram exists outside the package; leaving it alone"

  installed=yes
  dpkg -i "$deb" || fail "dpkg -i $deb failed"
  [ "$(command -v "$kProgram")" = "/usr/bin/$kProgram" ] || fail "$kProgram is not found on PATH in /usr/bin"

  mkdir -p "$data"
  cp "$bmp" "$data/picture.bmp"
  run_batch "/usr/bin/$kProgram" "$config" "$data/picture.bmp"
  expect_picture "$data/picture.jpg" "$kJpegSignature"
  # A batch run never writes settings, so it makes no folder for them.
  [ ! -e "$config/$kProgram" ] || fail "a batch run of the installed program made its folder in $config"

  # The installed program reads its settings from the user's folder, never
  # from beside itself, even though root could write /usr/bin.
  write_png_setting "$config/$kProgram/$kProgram.ini"
  run_batch "/usr/bin/$kProgram" "$config" "$data/picture.bmp"
  expect_picture "$data/picture.png" "$kPngSignature"
  [ ! -e "/usr/bin/$kProgram.ini" ] || fail "/usr/bin/$kProgram.ini was written"

  installed=""
  dpkg -r "$kPackage" || fail "dpkg -r $kPackage failed"
  [ ! -e "/usr/bin/$kProgram" ] || fail "dpkg -r left /usr/bin/$kProgram behind"
}

# Every tag lintian prints is shown; errors and warnings fail the test.
# --allow-root: the suite runs as root in CI, where lintian would otherwise
# print a notice about it.
run_lintian() {
  local deb
  require_tools lintian
  deb=$(the_deb "$1")
  lintian --pedantic -I --allow-root --fail-on error,warning "$deb" || fail "lintian reports errors or warnings on $deb"
}

# The top entry of debian/changelog: "talvo-image-tool (VERSION) ..." and a
# trailer line dated DATE (YYYY-MM-DD).
check_changelog() {
  local changelog="$1/debian/changelog" version="$2" date="$3" top trailer
  [ -f "$changelog" ] || fail "no $changelog"
  top=$(head -n 1 "$changelog")
  [[ "$top" =~ ^$kPackage\ \(([^\)]+)\) ]] || fail "the first line of debian/changelog is not an entry: $top"
  [ "${BASH_REMATCH[1]}" = "$version" ] ||
    fail "debian/changelog's top version is ${BASH_REMATCH[1]}, the project's is $version"
  trailer=$(grep -m1 '^ -- ' "$changelog")
  [ "$(date -u -d "${trailer#*>  }" +%F)" = "$date" ] ||
    fail "debian/changelog's top entry is dated '${trailer#*>  }', the release date is $date"
}

# appstreamcli prints one line per finding and a summary; with nothing to say
# the summary is its only line.
validate_appstream() {
  local out
  require_tools appstreamcli
  out=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1) || fail "appstreamcli rejects $1: $out"
  [ "$(grep -cv '^$' <<<"$out")" -eq 1 ] && grep -q 'Validation was successful' <<<"$out" ||
    fail "appstreamcli has something to say about $1: $out"
}

mode="${1:-}"
shift || true
case "$mode" in
  build) build_package "$@" ;;
  contents) check_contents "$@" ;;
  install) install_and_remove "$@" ;;
  lintian) run_lintian "$@" ;;
  changelog) check_changelog "$@" ;;
  appstream) validate_appstream "$@" ;;
  *) fail "usage: $0 build SOURCE_DIR OUT_DIR | contents OUT_DIR BMP | lintian OUT_DIR | install OUT_DIR BMP" \
    "| changelog SOURCE_DIR VERSION DATE | appstream METAINFO" ;;
esac
