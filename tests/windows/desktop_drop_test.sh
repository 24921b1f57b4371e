#!/usr/bin/env bash
# BMP files dragged onto the Windows program's window from another X client,
# over the desktop's drag and drop (XDND), are converted beside themselves
# with the stamp: wine turns the drop of a file list into WM_DROPFILES.
#
# For each round (a table below: the output format, and the fixtures with the
# names they are dropped under, Japanese and percent-encoded ones among them)
# the program runs under wine in a scratch copy of its folder, with an INI
# beside it choosing the format; xdnd_drop drags the files onto its window,
# the summary message is awaited and both windows are closed as a window
# manager closes them. Each output must be byte for byte the program's own
# --batch output for a copy of the same file with the same INI (PNG files but
# for the moment of writing in tIME), and a PNG output must differ from the
# same picture saved without the stamp.
#
#   desktop_drop_test.sh WINDOWS_PROGRAM_EXE TALVO_PNG_EXE XDND_DROP DATA_DIR
# Needs DISPLAY (an X server such as Xvfb); starts openbox on it unless a
# window manager runs there. Runs in the project's wine prefix
# (scripts/wine-env.sh) and touches nothing outside its scratch folder.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
program_exe=$(realpath "$1")
talvo_png_exe=$(realpath "$2")
xdnd_drop=$(realpath "$3")
data=$(cd "$4" && pwd)
# shellcheck source=scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
# shellcheck source=tests/windows/parity_helpers.sh
source "$here/parity_helpers.sh"

if [ -z "${DISPLAY:-}" ]; then
  echo "desktop drop test: no X display (DISPLAY is not set)" >&2
  exit 1
fi

main_title="Talvo Image Tool"
summary_title="報告" # the message closing a drop that converted every file
error_title="エラー"
timeout=60 # seconds, for each wait on the program

scratch=$(mktemp -d)
program_pid=
openbox_pid=
cleanup() {
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
  if [ -n "$openbox_pid" ]; then kill "$openbox_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir "$scratch/program" "$scratch/batch" "$scratch/drop"
cp "$program_exe" "$scratch/program/talvo-image-tool.exe"

# A window manager runs when the root names a window that names itself back
# (a manager gone may leave the root's property behind).
manager_running() {
  local id
  id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$id" ] && xprop -id "$id" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id # $id"
}

# A desktop has a window manager: the drop goes through its frame, and the
# windows are closed the way it closes them.
if ! manager_running; then
  openbox --sm-disable </dev/null >"$scratch/openbox.log" 2>&1 &
  openbox_pid=$!
  for _ in $(seq 100); do
    manager_running && break
    sleep 0.1
  done
  manager_running || {
    echo "desktop drop test: openbox did not start" >&2
    cat "$scratch/openbox.log" >&2
    exit 1
  }
fi

write_ini() {
  cat >"$scratch/program/talvo-image-tool.ini" <<INI
[basic]
Position=0
[colors]
back_color=16777215
word_color=0
back_trans=0
[font]
name=IPAGothic
[position]
top=0
left=0
[save]
format=$1
imagequality=8
INI
}

# Waits for the program's process to end by itself.
wait_for_exit() {
  for _ in $(seq $((timeout * 10))); do
    kill -0 "$program_pid" 2>/dev/null || {
      wait "$program_pid" || true
      program_pid=
      return 0
    }
    sleep 0.1
  done
  return 1
}

# Starts the program, drops the files on its window, waits for the summary
# and closes both windows. Fails with the reason on stderr.
drop_on_window() {
  "$wine64" "$scratch/program/talvo-image-tool.exe" </dev/null >"$scratch/program.log" 2>&1 &
  program_pid=$!
  "$xdnd_drop" --timeout "$timeout" drop "$main_title" "$@" || return 1
  if ! "$xdnd_drop" --timeout "$timeout" wait "$summary_title"; then
    if "$xdnd_drop" --timeout 1 wait "$error_title" 2>/dev/null; then
      echo "the program reported an error instead of its summary" >&2
    fi
    return 1
  fi
  "$xdnd_drop" --timeout "$timeout" close "$summary_title" || return 1
  "$xdnd_drop" --timeout "$timeout" close "$main_title" || return 1
  wait_for_exit || {
    echo "the program did not end once its window was closed" >&2
    return 1
  }
}

# The output is the batch conversion's, byte for byte.
same_as_batch() {
  local name=$1 extension=$2
  local dropped=$scratch/drop/$name.$extension batch=$scratch/batch/$name.$extension
  [ -f "$dropped" ] || {
    echo "no $name.$extension beside the dropped $name.bmp" >&2
    return 1
  }
  if [ "$extension" = png ]; then same_png "$dropped" "$batch"; else cmp "$dropped" "$batch"; fi
}

# The decoded output has the picture's size but not its pixels.
carries_stamp() {
  local name=$1 fixture=$2
  [ -f "$scratch/drop/$name.png" ] || return 1
  "$wine64" "$talvo_png_exe" encode "$(windows_path "$fixture")" "$(windows_path "$scratch/plain.png")" \
    >/dev/null 2>&1 || return 1
  "$wine64" "$talvo_png_exe" decode "$(windows_path "$scratch/plain.png")" "$(windows_path "$scratch/plain.bmp")" \
    >/dev/null 2>&1 || return 1
  # talvo-png.exe reads its arguments in the ANSI code page: an ASCII name.
  cp "$scratch/drop/$name.png" "$scratch/stamped.png"
  "$wine64" "$talvo_png_exe" decode "$(windows_path "$scratch/stamped.png")" "$(windows_path "$scratch/stamped.bmp")" \
    >/dev/null 2>&1 || return 1
  cmp -s <(head -c 26 "$scratch/plain.bmp" | tail -c 8) <(head -c 26 "$scratch/stamped.bmp" | tail -c 8) || {
    echo "the dropped $name.png is not the size of its picture" >&2
    return 1
  }
  local changed
  changed=$(cmp -l "$scratch/plain.bmp" "$scratch/stamped.bmp" 2>/dev/null | wc -l)
  echo "  $name.png: $changed bytes of the decoded picture differ from the unstamped one"
  [ "$changed" -gt 0 ]
}

# Rounds: the format (0 JPEG, 1 PNG), then FIXTURE:DROPPED_NAME for each file
# dropped together, separated by '|'.
rounds=(
  "1|stamp-24bit:写真 サンプル|stamp-8bit:plain-8bit"
  "0|stamp-24bit:夏#100%"
)
started=$(date +%s%N)
for round in "${rounds[@]}"; do
  IFS='|' read -r -a fields <<<"$round"
  format=${fields[0]}
  extension=png
  [ "$format" = 1 ] || extension=jpg
  write_ini "$format"
  rm -f "$scratch"/drop/* "$scratch"/batch/*
  names=()
  fixtures=()
  dropped=()
  batch=()
  for pair in "${fields[@]:1}"; do
    fixture=$data/stamp/${pair%%:*}.bmp
    name=${pair#*:}
    names+=("$name")
    fixtures+=("$fixture")
    cp "$fixture" "$scratch/drop/$name.bmp"
    cp "$fixture" "$scratch/batch/$name.bmp"
    dropped+=("$scratch/drop/$name.bmp")
    batch+=("$(windows_path "$scratch/batch/$name.bmp")")
  done

  if ! "$wine64" "$scratch/program/talvo-image-tool.exe" --batch "${batch[@]}" >/dev/null 2>&1; then
    echo "FAIL: the batch conversion of the $extension round failed" >&2
    failed=$((failed + 1))
    continue
  fi
  check "drop of ${#names[@]} file(s) as $extension onto the window" drop_on_window "${dropped[@]}"
  for i in "${!names[@]}"; do
    check "dropped ${names[$i]}.bmp converted as the batch converts it" same_as_batch "${names[$i]}" "$extension"
    if [ "$extension" = png ]; then
      check "dropped ${names[$i]}.bmp carries the stamp" carries_stamp "${names[$i]}" "${fixtures[$i]}"
    fi
  done
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    program_pid=
  fi
done
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
echo "desktop drop: $passed passed, $failed failed in $((elapsed_ms / 1000)).$(printf %03d $((elapsed_ms % 1000))) s"
[ "$failed" -eq 0 ]
