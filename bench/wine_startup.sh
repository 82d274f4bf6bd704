#!/bin/bash
# Start-up of the Windows programs under Wine: from the start of the loader
# until the program's first window has been painted (bench_paint_watch sees
# the window viewable on the X server and a pixel of it in the colour the
# program paints there), for setup.exe and a minimal Win32 program
# (bench_hello_win32.exe) in alternating rounds, with one Wine server kept
# running, so that no round pays for starting Wine itself. Each start is
# paced: it comes PAUSE seconds after the previous program has ended, as a
# user's single start does. Also the sizes of the program files.
#
#   bench/wine_startup.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [ROUNDS] [PAUSE]
#
# e.g. build-win64 build-bench; a PE32 build (build-win32) runs through
# scripts/wine32. LINUX_BUILD_DIR holds bench/bench_paint_watch. ROUNDS
# defaults to 15, PAUSE to 2 seconds. Prints a Markdown table; nothing here
# is a test.
set -euo pipefail
build=$(cd "$1" && pwd)
watch=$(cd "$2" && pwd)/bench/bench_paint_watch
rounds=${3:-15}
pause=${4:-2}
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/scripts/lib/wine.sh"
[ -x "$watch" ] || { echo "wine_startup: $watch is missing" >&2; exit 1; }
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

# What each program paints first, inside its window: the blue ground
# that both paint, where no control stands.
setup_paint=("Setup ..." 4 4 0000ff)
hello_paint=(Hallo 250 70 0000ff)

# Milliseconds from the start of `program` until its window is painted
# (TITLE X Y RRGGBB, bench_paint_watch); the program is ended afterwards.
startup() {
  local program=$1 start pid painted
  shift
  sleep "$pause"
  "$watch" "$@" >"$work/painted" &
  local watcher=$!
  start=$(now)
  (cd "$(dirname "$program")" && exec "$NALTEP_WINE" "./$(basename "$program")") >/dev/null 2>&1 &
  pid=$!
  if ! wait "$watcher"; then
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  painted=$(cat "$work/painted")
  echo $(((painted - start) / 1000000))
  # Esc ends both programs; one that is still there after ten seconds is
  # ended.
  xdotool search --onlyvisible --name "^${1//./\.}\$" windowfocus key Escape 2>/dev/null || true
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One of each to warm up, then the rounds in alternation, which of the two
# goes first changing from round to round.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
startup "$work/medium/setup.exe" "${setup_paint[@]}" >/dev/null
startup "$work/bench_hello_win32.exe" "${hello_paint[@]}" >/dev/null
setup_times=()
hello_times=()
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then
    setup_times+=("$(startup "$work/medium/setup.exe" "${setup_paint[@]}")")
    hello_times+=("$(startup "$work/bench_hello_win32.exe" "${hello_paint[@]}")")
  else
    hello_times+=("$(startup "$work/bench_hello_win32.exe" "${hello_paint[@]}")")
    setup_times+=("$(startup "$work/medium/setup.exe" "${setup_paint[@]}")")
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
echo "| program | file size | start-up to the first painted window, median of $rounds (best) |"
echo "|---|---|---|"
echo "| setup.exe ($(basename "$build")) | $(size "$build/setup.exe") bytes |" \
  "$setup_median ms ($(printf '%s\n' "${setup_times[@]}" | sort -n | head -1) ms) |"
echo "| bench_hello_win32.exe | $(size "$build/bench/bench_hello_win32.exe") bytes |" \
  "$hello_median ms ($(printf '%s\n' "${hello_times[@]}" | sort -n | head -1) ms) |"
if [ "$NALTEP_WINE" != "$WINE32" ] && [ -f "$top/build-win32/setup.exe" ]; then
  echo "| setup.exe (build-win32, PE32, not run here) | $(size "$top/build-win32/setup.exe") bytes | |"
fi
