#!/bin/bash
# The chooser's directory list filled on a change of drive, against the
# floor of the same widget set (bench/fill.cpp), on both widget sets: Qt
# offscreen and on a private Xvfb under openbox, and Win32 under Wine (on
# the same X server). The folders are made once: 300, 3000 and 30000
# subfolders, German names with umlauts and numbers, in the build folder.
#
#   bench/fill_bench.sh LINUX_BUILD_DIR [WINDOWS_BUILD_DIR] [ROUNDS]
#
# e.g. bench/fill_bench.sh build-bench build-win64 9. Without a Windows
# build only Qt runs. A PE32 build (build-win32) runs through
# scripts/wine32. Prints Markdown tables; nothing here is a test.
set -euo pipefail
linux=$(cd "$1" && pwd)
windows=${2:+$(cd "$2" && pwd)}
rounds=${3:-9}
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/xdriver.sh"

root=$linux/bench-fill
python3 - "$root" <<'PY'
import os, random, sys
root = sys.argv[1]
words = ["Übungen", "Anwendungen", "Äpfel", "Ordner", "zeta", "Daten", "öffentlich", "Bilder",
         "archiv", "Berichte", "Ämter", "Sicherung", "projekt", "Vorlagen", "Überblick"]
for count in (300, 3000, 30000):
    folder = os.path.join(root, str(count))
    if os.path.isdir(folder) and len(os.listdir(folder)) == count:
        continue
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(count)
    for i in range(count):
        os.makedirs(os.path.join(folder, "%s %05d" % (rng.choice(words), i)), exist_ok=True)
PY

echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC'), load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "- $rounds rounds per size, the chooser and the floor in alternation"
echo
echo "Qt, offscreen:"
echo
# Qt's notes that the offscreen platform cannot raise or grab the drop-down
# list are left out.
quiet() { grep -v 'does not support\|XDG_RUNTIME_DIR' >&2 || true; }
QT_QPA_PLATFORM=offscreen timeout 600 "$linux/bench/bench_fill" "$root" "$rounds" 2> >(quiet)

trap 'xdriver_stop_x' EXIT
xdriver_start_x
xdriver_start_wm
echo
echo "Qt, Xvfb with openbox:"
echo
QT_QPA_PLATFORM=xcb timeout 600 "$linux/bench/bench_fill" "$root" "$rounds" 2> >(quiet)

if [ -n "$windows" ]; then
  . "$top/scripts/lib/wine.sh"
  wine_for_build "$windows"
  trap 'wine_stop; xdriver_stop_x' EXIT
  wine_start
  echo
  echo "Win32 under Wine ($(basename "$windows")), Xvfb with openbox:"
  echo
  # Z: is the root of the Linux file system in Wine's prefix.
  timeout 1200 "$NALTEP_WINE" "$windows/bench/bench_fill_win32.exe" "Z:${root//\//\\}" "$rounds" \
    2>/dev/null | tr -d '\r'
fi
echo
echo "- load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
