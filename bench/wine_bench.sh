#!/bin/bash
# The installation engine under Wine against its floor: setup.exe's own
# engine (bench_engine_win32.exe: RunInstallation with the setup window
# shown, message windows answered at once) and the floor on the Windows
# calls (bench_floor_win32.exe: ReadFile, WriteFile, DeleteFileW, buffers
# from VirtualAlloc, "fresh" per entry or "reuse"d as the engine does)
# install the packages of `make bench` in one Wine prefix with one server,
# into the same folder, back to back and then paced.
#
#   bench/wine_bench.sh WINDOWS_BUILD_DIR LINUX_BUILD_DIR [SIZES] [ROUNDS] [PAUSE]
#
# WINDOWS_BUILD_DIR holds setup.exe and bench/*_win32.exe: build-win64
# (x86-64 under wine64), or a PE32 build (build-win32), which runs through
# scripts/wine32. LINUX_BUILD_DIR holds bench/bench_package,
# which writes the packages. SIZES in MiB (default 1,20,256),
# ROUNDS per mode (default 9), PAUSE seconds before each paced run
# (default 3). The packages, the files they install and one output lie in
# WINDOWS_BUILD_DIR/bench-data, removed at the end.
#
# "at once": each run starts as soon as the previous run's files are gone.
# "paced": each run starts PAUSE seconds later, as a user's single run does.
# Before every run its input is read through, so that it comes from the
# page cache. The run's figures are the program's own (run_ns, run_cpu_ns);
# the whole process's are its wall time and its CPU time (GNU time), without
# the Wine server's. Prints a Markdown report; nothing here is a test.
set -euo pipefail
build=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
sizes=${3:-1,20,256}
rounds=${4:-9}
pause=${5:-3}
top=$(cd "$(dirname "$0")/.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/scripts/lib/wine.sh"

engine="$build/bench/bench_engine_win32.exe"
floor="$build/bench/bench_floor_win32.exe"
for program in "$engine" "$floor" "$linux/bench/bench_package"; do
  [ -x "$program" ] || { echo "wine_bench: $program is missing" >&2; exit 1; }
done
wine_for_build "$build"

work="$build/bench-data"
rm -rf "$work"
mkdir -p "$work"
samples="$work/samples.tsv"
trap 'wine_stop; xdriver_stop_x; [ -n "${BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
XDRIVER_WM=openbox xdriver_start_x
wine_start

now() { date +%s%N; }
# Z: is the host's root in every prefix.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

# run SIZE MODE NAME INPUT OUT PROGRAM ARGS...: one run, its times appended
# to the samples.
run() {
  local size=$1 mode=$2 name=$3 input=$4 out=$5 start end output run_ns run_cpu_ns
  shift 5
  cat "$input" >/dev/null
  rm -rf "$out"
  mkdir -p "$out"
  [ "$mode" = paced ] && sleep "$pause"
  start=$(now)
  output=$(timeout 600 /usr/bin/time -f '%U %S' -o "$work/cpu" "$NALTEP_WINE" "$@" \
    2>>"$work/bench.log") || {
    echo "wine_bench: $name failed, see $work/bench.log" >&2
    cp "$work/bench.log" "$build/wine-bench.log"
    exit 1
  }
  end=$(now)
  output=${output//$'\r'/}  # a Windows program ends its lines with CR LF
  run_ns=$(sed -n 's/^run_ns //p' <<<"$output")
  run_cpu_ns=$(sed -n 's/^run_cpu_ns //p' <<<"$output")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$size" "$mode" "$name" "$run_ns" $((end - start)) \
    "$(awk '{ print $1 + $2 }' "$work/cpu")" "$run_cpu_ns" >>"$samples"
}

echo "## Under Wine"
echo
echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "- $("$NALTEP_WINE" --version 2>/dev/null), $NALTEP_WINE, $(basename "$build")"
echo "- rounds: $rounds per mode and size; paced runs start ${pause} s after the previous"
echo "- load average before: $(loadavg)"

names=(engine "floor fresh" "floor reuse")
# The command line of a program, its words separated by "|", for the
# package of the size at hand ($dir, $package, $out).
command_of() {
  case $1 in
    engine) echo "$engine|$(winpath "$dir/medium")|$(winpath "$out")" ;;
    "floor fresh") echo "$floor|fresh|$(winpath "$package")|$(winpath "$out")" ;;
    "floor reuse") echo "$floor|reuse|$(winpath "$package")|$(winpath "$out")" ;;
  esac
}
for size in ${sizes//,/ }; do
  dir="$work/${size}MiB"
  mkdir -p "$dir/medium" "$dir/files"
  echo "$size MiB: writing the package" >&2
  "$linux/bench/bench_package" "$size" "$dir/medium/NALTEP" "$dir/files"
  package=$dir/medium/NALTEP
  out=$dir/out
  for name in "${names[@]}"; do
    IFS='|' read -r -a args <<<"$(command_of "$name")"
    run "$size" warm "$name" "$package" "$out" "${args[@]}"
    diff -r "$dir/files" "$out" >/dev/null || {
      echo "wine_bench: $name did not install the expected files" >&2
      exit 1
    }
  done
  for mode in "at once" paced; do
    printf -- '- load average, %s MiB %s: %s' "$size" "$mode" "$(loadavg)" >>"$work/loads"
    for round in $(seq 0 $((rounds - 1))); do
      echo "$size MiB, $mode: round $((round + 1)) of $rounds" >&2
      for i in 0 1 2; do
        name=${names[$(((i + round) % 3))]}
        IFS='|' read -r -a args <<<"$(command_of "$name")"
        run "$size" "$mode" "$name" "$package" "$out" "${args[@]}"
      done
    done
    printf ' to %s\n' "$(loadavg)" >>"$work/loads"
  done
  rm -rf "$dir"
done
echo "- load average after: $(loadavg)"
cat "$work/loads"

python3 - "$samples" <<'PY'
import collections, statistics, sys

# (size, mode, name) -> [(run s, wall s, process CPU s, run CPU s)]
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    size, mode, name, run_ns, wall_ns, cpu, run_cpu_ns = line.rstrip("\n").split("\t")
    if mode != "warm":
        runs[(int(size), mode, name)].append(
            (int(run_ns) / 1e9, int(wall_ns) / 1e9, float(cpu), int(run_cpu_ns) / 1e9))

def figures(key):
    """run: median, best; whole process: median, best; CPU: process median, run median"""
    samples = runs[key]
    return (statistics.median(s[0] for s in samples), min(s[0] for s in samples),
            statistics.median(s[1] for s in samples), min(s[1] for s in samples),
            statistics.median(s[2] for s in samples), statistics.median(s[3] for s in samples))

def ratio(a, b):
    """a / b; "-" where b is 0 (a run shorter than the CPU clock's tick)"""
    return f"{a / b:.2f}" if b > 0 else "-"

sizes = sorted({size for size, _, _ in runs})
modes = ["at once", "paced"]
floors = ["floor fresh", "floor reuse"]
print()
print("| MiB | mode | engine run, median (best) | best floor run, median (best) |"
      " engine run / floor run, medians | best runs | run CPU, medians |"
      " engine process / floor process, medians | process CPU, medians |")
print("|---:|---|---:|---:|---:|---:|---:|---:|---:|")
for size in sizes:
    for mode in modes:
        engine = figures((size, mode, "engine"))
        best = min(floors, key=lambda name: figures((size, mode, name))[0])
        floor = figures((size, mode, best))
        print(f"| {size} | {mode} | {engine[0]:.3f} ({engine[1]:.3f}) | {floor[0]:.3f} "
              f"({floor[1]:.3f}), {best[6:]} | {ratio(engine[0], floor[0])} | "
              f"{ratio(engine[1], floor[1])} | {ratio(engine[5], floor[5])} | "
              f"{ratio(engine[2], floor[2])} | {ratio(engine[4], floor[4])} |")
print()
print("All programs, seconds: the run alone, median (best); the whole process under Wine,"
      " median; the run's and the process's CPU time (user and system), medians.")
print()
print("| MiB | mode | " + " | ".join(["engine"] + floors) + " |")
print("|---:|---|" + "---:|" * 3)
for size in sizes:
    for mode in modes:
        cells = []
        for name in ["engine"] + floors:
            f = figures((size, mode, name))
            cells.append(f"{f[0]:.3f} ({f[1]:.3f}); {f[2]:.3f}; CPU {f[5]:.3f}, {f[4]:.3f}")
        print(f"| {size} | {mode} | " + " | ".join(cells) + " |")
PY
