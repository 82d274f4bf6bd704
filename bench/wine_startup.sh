#!/bin/bash
# Start-up of the Windows programs under Wine: from the start of the loader
# to the first window shown on the X server (xwininfo sees it viewable),
# for setup.exe and a minimal Win32 program (bench_hello_win32.exe) in
# alternating rounds, with one Wine server kept running, so that no round
# pays for starting Wine itself. Also the sizes of the program files.
#
#   bench/wine_startup.sh WINDOWS_BUILD_DIR [ROUNDS]      (build-win32 or build-win64)
#
# Prints a Markdown table; nothing here is a test.
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-11}
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/scripts/lib/wine.sh"
# The 32-bit build's programs run through scripts/wine32, the 64-bit one's
# under wine64.
NALTEP_WINE=$WINE64
if grep -q '^CMAKE_CXX_COMPILER:.*i686-w64-mingw32' "$build/CMakeCache.txt"; then
  NALTEP_WINE=$WINE32
fi
trap 'wine_stop; xdriver_stop_x' EXIT
xdriver_start_x
xdriver_start_wm
wine_start

work=$(mktemp -d)
trap 'wine_stop; xdriver_stop_x; rm -rf "$work"' EXIT
mkdir -p "$work/medium"
cp "$build/setup.exe" "$work/medium/"
cp "$build/bench/bench_hello_win32.exe" "$work/"

now() { date +%s%N; }

# Milliseconds from the start of `program` until a window titled `title` is
# viewable; the program is ended afterwards.
startup() {
  local title=$1 program=$2 start id pid
  start=$(now)
  (cd "$(dirname "$program")" && exec "$NALTEP_WINE" "./$(basename "$program")") >/dev/null 2>&1 &
  pid=$!
  while :; do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
      break
    fi
    sleep 0.005
  done
  echo $((($(now) - start) / 1000000))
  xdotool windowfocus "$id" key Escape 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One of each to warm up, then the rounds in alternation.
startup "Setup \.\.\." "$work/medium/setup.exe" >/dev/null
startup Hallo "$work/bench_hello_win32.exe" >/dev/null
setup_times=()
hello_times=()
for _ in $(seq "$rounds"); do
  setup_times+=("$(startup "Setup \.\.\." "$work/medium/setup.exe")")
  hello_times+=("$(startup Hallo "$work/bench_hello_win32.exe")")
done

size() { stat -c %s "$1"; }
echo "| program | file size | start-up to first window, median of $rounds (best) |"
echo "|---|---|---|"
echo "| setup.exe ($(basename "$build")) | $(size "$build/setup.exe") bytes |" \
  "$(printf '%s\n' "${setup_times[@]}" | median) ms ($(printf '%s\n' "${setup_times[@]}" | sort -n | head -1) ms) |"
echo "| bench_hello_win32.exe | $(size "$build/bench/bench_hello_win32.exe") bytes |" \
  "$(printf '%s\n' "${hello_times[@]}" | median) ms ($(printf '%s\n' "${hello_times[@]}" | sort -n | head -1) ms) |"
if [ -f "$top/build-win32/setup.exe" ]; then
  echo "| setup.exe (build-win32, PE32, not run here) | $(size "$top/build-win32/setup.exe") bytes | |"
fi
