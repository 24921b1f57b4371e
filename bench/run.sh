#!/usr/bin/env bash
# Builds the benchmark and the program (build-perf), builds the corpus, runs
# every measurement in one process and rewrites the performance tables of
# docs/performance.md between their markers.
# Usage: bench/run.sh [extra talvo_bench options]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${TALVO_BENCH_BUILD:-$root/build-perf}
bash "$root/bench/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVO_BUILD_BENCH=ON -DTALVO_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target talvo_bench talvo-image-tool

program=$build/app/talvo-image-tool
bash "$root/bench/corpus.sh" "$build/corpus" "$program" >/dev/null

font=$(fc-match -f '%{file}' 'IPAGothic')
table=$build/performance-table.md
"$build/bench/talvo_bench" --corpus "$build/corpus" --bmp "$build/corpus/bmp/photo-12mp.bmp" \
  --program "$program" --font "$font" --scratch "$build/bench-scratch" --markdown "$table" "$@"

# The tables go between the markers; the rest of the page stays as it is.
page=$root/docs/performance.md
begin='<!-- performance-table:begin -->'
end='<!-- performance-table:end -->'
grep -qF "$begin" "$page" || { echo "docs/performance.md has no $begin marker" >&2; exit 1; }
awk -v begin="$begin" -v end="$end" -v table="$table" '
  $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
  $0 == end { skip = 0 }
  !skip { print }
' "$page" >"$page.new"
mv "$page.new" "$page"
echo "docs/performance.md performance tables updated from $table"
