#!/usr/bin/env bash
# The Windows program under wine against the Linux program, as whole
# processes: each stamps the 12-megapixel 24-bit BMP picture and saves it as
# JPEG and as PNG in --batch mode, with the same INI file beside each copy.
# Runs are interleaved (Linux JPEG, Windows JPEG, Linux PNG, Windows PNG, and
# again); each figure is the median of the runs, and the ratio is Windows time
# over Linux time (target: at most 1.3). The fastest run of each side is shown
# as well: on a machine shared with other work the medians swing from one run
# of the bench to the next, while the fastest runs stay close to the cost of
# the work itself. Wine's start-up is part of the
# Windows process and so of its time; two empty programs built here show how
# much of it is wine's own: one that only calls kernel32, and one that also
# makes a GDI memory DC, as the stamp's text engine does, for which wine
# connects to the desktop (and, with no desktop running, starts explorer.exe
# every time). A stamped save of an 8x8 picture gives each side's fixed cost
# per process (start-up, the text engine's font, the encoder's set-up); the
# ratio less that cost compares the work that grows with the picture. The
# table replaces the section between its markers in
# docs/performance.md (appended when missing).
#
#   bench/windows-vs-linux.sh [RUNS]
# Uses build/release and build/windows (built here when missing), and
# build-perf/corpus/bmp/photo-12mp.bmp when bench/corpus.sh has made it;
# otherwise a 4000x3000 picture made with ImageMagick's plasma generator.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
cd "$root"

cmake --build build/release --target talvo-image-tool -j "${TALVO_JOBS:-2}" >/dev/null
cmake --build build/windows --target talvo-image-tool -j "${TALVO_JOBS:-2}" >/dev/null
linux_program=$root/build/release/app/qt/talvo-image-tool
windows_program=$root/build/windows/app/win32/talvo-image-tool.exe

# shellcheck source=scripts/wine-env.sh
source "$root/scripts/wine-env.sh"

scratch=$(mktemp -d)
# A wine server kept for the whole run, as a user's session keeps one.
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1 || true # fails when one runs already
trap 'rm -rf "$scratch"; "$wineserver" -k >/dev/null 2>&1 || true' EXIT
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1

picture=$root/build-perf/corpus/bmp/photo-12mp.bmp
picture_kind="12 MP photo (bench/corpus.sh)"
if [ ! -s "$picture" ]; then
  picture=$scratch/plasma-12mp.bmp
  picture_kind="4000x3000 ImageMagick plasma picture"
  convert -seed 7 -size 4000x3000 plasma:fractal -type TrueColor BMP3:"$picture"
fi

# Wine's floors: the least a process costs, and the least one that draws
# text with GDI costs.
floor_source=$scratch/floor.c
cat >"$floor_source" <<'SOURCE'
#include <windows.h>
void __stdcall start(void) {
#ifdef MEMORY_DC
  DeleteDC(CreateCompatibleDC(NULL));
#endif
  ExitProcess(0);
}
SOURCE
floor_build() {
  x86_64-w64-mingw32-gcc-posix -O2 -nostdlib -nostartfiles -Wl,-e,start -Wl,--subsystem,console "$@" \
    "$floor_source" -lgdi32 -lkernel32
}
floor_build -o "$scratch/empty.exe"
floor_build -DMEMORY_DC -o "$scratch/memory-dc.exe"

mkdir "$scratch/linux" "$scratch/windows"
cp "$linux_program" "$scratch/linux/talvo-image-tool"
cp "$windows_program" "$scratch/windows/talvo-image-tool.exe"
cp "$picture" "$scratch/linux/photo.bmp"
cp "$picture" "$scratch/windows/photo.bmp"
# A stamped save's fixed cost: start-up, the text engine's font and the
# encoder's set-up, on a picture too small for its pixels to count.
convert -size 8x8 xc:gray50 -type TrueColor BMP3:"$scratch/linux/tiny.bmp"
cp "$scratch/linux/tiny.bmp" "$scratch/windows/tiny.bmp"

write_ini() {
  for side in linux windows; do
    printf '[basic]\nPosition=0\n[font]\nname=IPAGothic\n[save]\nformat=%s\nimagequality=8\n' "$1" \
      >"$scratch/$side/talvo-image-tool.ini"
  done
}

# Milliseconds one command takes.
time_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

declare -A times
for ((run = 0; run < runs; run++)); do
  for format in 0 1; do
    write_ini "$format"
    times[linux$format]+="$(QT_QPA_PLATFORM=offscreen time_ms "$scratch/linux/talvo-image-tool" --batch \
      "$scratch/linux/photo.bmp") "
    times[windows$format]+="$(time_ms "$wine64" "$scratch/windows/talvo-image-tool.exe" --batch \
      "Z:$scratch/windows/photo.bmp") "
  done
  write_ini 0
  times[linuxtiny]+="$(QT_QPA_PLATFORM=offscreen time_ms "$scratch/linux/talvo-image-tool" --batch \
    "$scratch/linux/tiny.bmp") "
  times[windowstiny]+="$(time_ms "$wine64" "$scratch/windows/talvo-image-tool.exe" --batch \
    "Z:$scratch/windows/tiny.bmp") "
  times[linuxstart]+="$(QT_QPA_PLATFORM=offscreen time_ms "$scratch/linux/talvo-image-tool" --version) "
  times[windowsstart]+="$(time_ms "$wine64" "$scratch/windows/talvo-image-tool.exe" --version) "
  times[emptyexe]+="$(time_ms "$wine64" "$scratch/empty.exe") "
  times[memorydc]+="$(time_ms "$wine64" "$scratch/memory-dc.exe") "
done

median_of() { tr ' ' '\n' <<<"${times[$1]}" | grep . | median; }
fastest_of() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -n | head -n 1; }
ratio() { awk -v l="$1" -v w="$2" 'BEGIN { printf "%.2f", (l > 0) ? w / l : 0 }'; }

table=$scratch/table.md
{
  echo "<!-- windows-vs-linux:begin -->"
  echo "## Windows program under wine against the Linux program"
  echo
  echo "\`bash bench/windows-vs-linux.sh\` rewrites this section from one run."
  echo
  echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
    "load average $(cut -d' ' -f1 /proc/loadavg) at the end; $(/usr/lib/wine/wine64 --version 2>/dev/null || echo wine)."
  echo "Picture: $picture_kind, 24-bit; whole processes, median of $runs runs each; quality 8."
  echo
  echo "| run | Linux ms | Windows (wine) ms | Windows/Linux | within 1.3x | Windows/Linux less the 8x8 save |" \
    "fastest Linux ms | fastest Windows ms | fastest Windows/Linux |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  ls=$(median_of linuxstart)
  ws=$(median_of windowsstart)
  lsf=$(fastest_of linuxstart)
  wsf=$(fastest_of windowsstart)
  echo "| start-up alone (--version) | $ls | $ws | $(ratio "$ls" "$ws")x | | | $lsf | $wsf | $(ratio "$lsf" "$wsf")x |"
  echo "| wine's floor: empty program, kernel32 only | | $(median_of emptyexe) | | | | | $(fastest_of emptyexe) | |"
  echo "| wine's floor: empty program making a GDI memory DC | | $(median_of memorydc) | | | |" \
    "| $(fastest_of memorydc) | |"
  lt=$(median_of linuxtiny)
  wt=$(median_of windowstiny)
  echo "| stamp and save an 8x8 picture as JPEG (fixed cost) | $lt | $wt | $(ratio "$lt" "$wt")x | | |" \
    "$(fastest_of linuxtiny) | $(fastest_of windowstiny) | $(ratio "$(fastest_of linuxtiny)" "$(fastest_of windowstiny)")x |"
  for format in 0 1; do
    name=$([ "$format" = 0 ] && echo "stamp and save as JPEG" || echo "stamp and save as PNG")
    l=$(median_of "linux$format")
    w=$(median_of "windows$format")
    r=$(ratio "$l" "$w")
    met=$(awk -v r="$r" 'BEGIN { print (r <= 1.3) ? "yes" : "NO" }')
    lf=$(fastest_of "linux$format")
    wf=$(fastest_of "windows$format")
    echo "| $name | $l | $w | ${r}x | $met | $(ratio $((l - lt)) $((w - wt)))x | $lf | $wf | $(ratio "$lf" "$wf")x |"
  done
  echo "<!-- windows-vs-linux:end -->"
} >"$table"
cat "$table"

page=$root/docs/performance.md
begin='<!-- windows-vs-linux:begin -->'
end='<!-- windows-vs-linux:end -->'
if grep -qF "$begin" "$page"; then
  awk -v begin="$begin" -v end="$end" -v table="$table" '
    $0 == begin { while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0; next }
    !skip { print }
  ' "$page" >"$page.new"
  mv "$page.new" "$page"
else
  { echo; cat "$table"; } >>"$page"
fi
echo "docs/performance.md: Windows against Linux section updated"
