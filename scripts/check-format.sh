#!/usr/bin/env bash
# Checks that every tracked C and C++ file follows .clang-format, changing
# nothing. Lists the files that differ and exits 1 when there are any.
#
#   scripts/check-format.sh [FILE...]   (default: every tracked file)
#
# Environment: CLANG_FORMAT (the program to run, default clang-format).
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null || { echo "$clang_format is missing: apt-get install clang-format" >&2; exit 2; }

if [ $# -gt 0 ]; then
  files=("$@")
else
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
  else # an unpacked copy without its history: every source outside build folders
    mapfile -t files < <(find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||' | sort)
  fi
fi

differing=()
for file in "${files[@]}"; do
  if ! "$clang_format" --dry-run -Werror "$file" >/dev/null 2>&1; then differing+=("$file"); fi
done

if [ ${#differing[@]} -gt 0 ]; then
  echo "${#differing[@]} of ${#files[@]} files differ from .clang-format (fix with: $clang_format -i FILE...):" >&2
  printf '  %s\n' "${differing[@]}" >&2
  exit 1
fi
echo "all ${#files[@]} files follow .clang-format"
