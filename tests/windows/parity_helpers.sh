# shellcheck shell=bash
# Shared by the parity scripts (sourced): counting checks, wine's view of a
# host path, and PNG files compared but for their tIME chunk.
passed=0
failed=0

# Wine shows the host's root folder as drive Z:.
windows_path() { echo "Z:$1"; }

check() {
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what" >&2
  fi
}

# Two PNG files alike but for a tIME chunk right after the header.
same_png() {
  local a=$1 b=$2
  if [ "$(tail -c +38 "$a" | head -c 4)" != tIME ] || [ "$(tail -c +38 "$b" | head -c 4)" != tIME ]; then
    cmp -s "$a" "$b"
    return
  fi
  cmp -s <(head -c 33 "$a") <(head -c 33 "$b") && cmp -s <(tail -c +53 "$a") <(tail -c +53 "$b")
}
