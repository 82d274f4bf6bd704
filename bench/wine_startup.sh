#!/bin/bash
# Start-up of the Windows programs under Wine: from the start of the loader
# to the first window shown on the X server (xwininfo sees it viewable),
# for setup.exe and a minimal Win32 program (bench_hello_win32.exe) in
# alternating rounds, with one Wine server kept running, so that no round
# pays for starting Wine itself. Each start is paced: it comes PAUSE
# seconds after the previous program has ended, as a user's single start
# does. Also the sizes of the program files.
#
#   bench/wine_startup.sh WINDOWS_BUILD_DIR [ROUNDS] [PAUSE]     (e.g. build-win64)
#
# ROUNDS defaults to 15, PAUSE to 2 seconds. A PE32 build (build-win32)
# runs through scripts/wine32.
# Prints a Markdown table; nothing here is a test.
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-15}
pause=${3:-2}
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/scripts/lib/wine.sh"
wine_for_build "$build"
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
  sleep "$pause"
  start=$(now)
  (cd "$(dirname "$program")" && exec "$NALTEP_WINE" "./$(basename "$program")") >/dev/null 2>&1 &
  pid=$!
  while :; do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable; then
      break
    fi
    if [ $(($(now) - start)) -gt 60000000000 ]; then
      echo "wine_startup: no window \"$title\" after 60 s" >&2
      kill "$pid" 2>/dev/null || true
      exit 1
    fi
    sleep 0.005
  done
  echo $((($(now) - start) / 1000000))
  xdotool windowfocus "$id" key Escape 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One of each to warm up, then the rounds in alternation, which of the two
# goes first changing from round to round.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
startup "Setup \.\.\." "$work/medium/setup.exe" >/dev/null
startup Hallo "$work/bench_hello_win32.exe" >/dev/null
setup_times=()
hello_times=()
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then
    setup_times+=("$(startup "Setup \.\.\." "$work/medium/setup.exe")")
    hello_times+=("$(startup Hallo "$work/bench_hello_win32.exe")")
  else
    hello_times+=("$(startup Hallo "$work/bench_hello_win32.exe")")
    setup_times+=("$(startup "Setup \.\.\." "$work/medium/setup.exe")")
  fi
done

size() { stat -c %s "$1"; }
setup_median=$(printf '%s\n' "${setup_times[@]}" | median)
hello_median=$(printf '%s\n' "${hello_times[@]}" | median)
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC'), $("$NALTEP_WINE" --version 2>/dev/null), $NALTEP_WINE"
echo "- load average before: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- $rounds rounds, each start ${pause} s after the previous program ended"
echo "- setup.exe / minimal Win32 program, medians: $(awk -v a="$setup_median" -v b="$hello_median" 'BEGIN { printf "%.2f", a / b }')"
echo "- all setup.exe runs (ms): ${setup_times[*]}"
echo "- all minimal program runs (ms): ${hello_times[*]}"
echo
echo "| program | file size | start-up to first window, median of $rounds (best) |"
echo "|---|---|---|"
echo "| setup.exe ($(basename "$build")) | $(size "$build/setup.exe") bytes |" \
  "$setup_median ms ($(printf '%s\n' "${setup_times[@]}" | sort -n | head -1) ms) |"
echo "| bench_hello_win32.exe | $(size "$build/bench/bench_hello_win32.exe") bytes |" \
  "$hello_median ms ($(printf '%s\n' "${hello_times[@]}" | sort -n | head -1) ms) |"
if [ -f "$top/build-win32/setup.exe" ]; then
  echo "| setup.exe (build-win32, PE32, not run here) | $(size "$top/build-win32/setup.exe") bytes | |"
fi
