#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each one for SECONDS seconds.
#
#   fuzz/run.sh SECONDS [TARGET...]
#
# Each target starts from a scratch copy of its checked-in seeds (the PNG
# conformance images, the BMP fixtures or the INI samples under tests/data)
# plus its saved regression inputs. Faults
# land as crash-*, leak-*, timeout-* or oom-* files in the work folder.
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_WORK (work
# folder, default /tmp/talvo-fuzz), FUZZ_JOBS (targets run side by side,
# default 1), FUZZ_RSS_MB (memory limit per run, default 2048).
set -euo pipefail

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
work=${FUZZ_WORK:-/tmp/talvo-fuzz}
jobs=${FUZZ_JOBS:-1}
rss_mb=${FUZZ_RSS_MB:-2048}
all_targets=(png_decode png_header png_roundtrip bmp_read ini_parse)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=("${all_targets[@]}"); fi

for tool in clang clang++; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install clang libclang-rt-14-dev" >&2; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTALVO_BUILD_FUZZ=ON -DTALVO_SANITIZE=ON -DTALVO_WARNINGS_AS_ERRORS=ON -DTALVO_BUILD_GUI=OFF -DTALVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

data=$root/tests/data
seed_folder() {
  local name=$1 dir=$work/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  case $name in
    png_decode | png_header | png_roundtrip) cp "$data"/pngsuite/*.png "$dir"/ ;;
    bmp_read) cp "$data"/bmp/*.bmp "$dir"/ ;;
    ini_parse) cp "$data"/ini/*.ini "$dir"/ ;;
  esac
  echo "$dir"
}

run_target() {
  local name=$1
  local corpus=$work/corpus/$name artifacts=$work/artifacts/$name/ log=$work/$name.log
  mkdir -p "$corpus" "$artifacts"
  local inputs=("$corpus" "$(seed_folder "$name")")
  if [ -d "$root/fuzz/regressions/$name" ]; then inputs+=("$root/fuzz/regressions/$name"); fi
  # An earlier run's log is kept beside the new one.
  if [ -f "$log" ]; then mv "$log" "$work/$name.$(date -r "$log" +%Y%m%d-%H%M%S).log"; fi
  echo "== $name for ${seconds}s from $(date -u +%H:%M:%S) UTC (log: $log)"
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb="$rss_mb" -timeout=25 \
    -artifact_prefix="$artifacts" -print_final_stats=1 "${inputs[@]}" >"$log" 2>&1
}

mkdir -p "$work"
# The INI target writes a file per input: keep that off the disk when possible.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
status=0
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done

for name in "${targets[@]}"; do
  echo "-- $name: $(grep -E '^stat::number_of_executed_units' "$work/$name.log" | awk '{print $2}') executions," \
    "faults: $(find "$work/artifacts/$name" -type f | wc -l)"
done
exit $status
