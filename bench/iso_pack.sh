#!/bin/bash
# naltep pack --iso against the standard tool, xorriso -as mkisofs -J -R,
# packing the finished medium folder (the package naltep wrote, no setup
# program): whole process against whole process, in pairs that alternate
# (naltep, xorriso, naltep, ...), so that a machine whose speed drifts
# weighs on both alike. Prints, for each size, the median of the pairs'
# ratios naltep / xorriso, wall and CPU (user + system), once with
# SOURCE_DATE_EPOCH giving the volume time and once with the time derived
# from the image's bytes.
#
# Usage: bench/iso_pack.sh [NALTEP [SIZE_MB ...]]   (build/naltep, 20 1024)
#        RUNS=11 pairs for each figure; TMPDIR where the files go (it needs
#        the content, the medium and two images: about 4 times the size)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
naltep=$(realpath "${1:-$top/build/naltep}")
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20 1024)
runs=${RUNS:-11}
command -v xorriso >/dev/null || { echo "iso_pack: no xorriso" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/naltep-iso-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs "$@" once, as a process of its own; prints its wall and CPU seconds
# (bash's clock, to the millisecond).
timed() {
  local TIMEFORMAT='%3R %3U %3S'
  { time "$@" >/dev/null 2>&1; } 2>"$work/time"
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/time"
}

printf '%-8s %-16s %10s %10s %12s %12s\n' size "volume time" "wall" "cpu" "naltep wall" "xorriso wall"
for size in "${sizes[@]}"; do
  rm -rf "$work/src" "$work/medium"
  mkdir -p "$work/src"
  cp "$top"/demo/content/* "$work/src/"
  head -c "$((size << 20))" /dev/urandom >"$work/src/NALTrain.exe"
  "$naltep" pack --quiet --no-setup "$work/src" "$work/medium" >/dev/null
  for mode in SOURCE_DATE_EPOCH content; do
    sde=()
    [ "$mode" = content ] || sde=(env SOURCE_DATE_EPOCH=1700000000)
    : >"$work/pairs"
    for ((i = 0; i <= runs; i++)); do
      read -r ourWall ourCpu < <(timed "${sde[@]}" "$naltep" pack --quiet --iso --no-setup \
        "$work/src" "$work/a.iso")
      read -r theirWall theirCpu < <(timed xorriso -as mkisofs -quiet -J -R \
        -o "$work/b.iso" "$work/medium")
      # The first pair warms the caches and is not counted.
      [ "$i" -eq 0 ] || echo "$ourWall $ourCpu $theirWall $theirCpu" >>"$work/pairs"
    done
    wall=$(awk '{ print $1 / $3 }' "$work/pairs" | median)
    cpu=$(awk '{ print ($4 > 0) ? $2 / $4 : 1 }' "$work/pairs" | median)
    ours=$(awk '{ print $1 }' "$work/pairs" | median)
    theirs=$(awk '{ print $3 }' "$work/pairs" | median)
    printf '%-8s %-16s %10.2f %10.2f %11.3fs %11.3fs\n' "${size}MB" "$mode" "$wall" "$cpu" "$ours" "$theirs"
  done
done
