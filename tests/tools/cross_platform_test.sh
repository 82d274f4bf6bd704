#!/bin/sh
# The publisher's tool on both platforms makes the same package from the same
# files, and each one lists and verifies what the other made:
#   cross_platform_test.sh NALTEP_EXE LINUX_NALTEP WINE
# WINE runs the Windows program (scripts/wine32 for the 32-bit naltep.exe);
# a run that takes longer than two minutes counts as hung.
# Exits 77 (skipped) when the Linux build's naltep is not there.
set -eu
exe=$1
linux=$2
wine=$3
if [ ! -x "$linux" ]; then
  echo "no Linux naltep at $linux (make build first); skipped"
  exit 77
fi

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
# Every path holds names beyond ASCII, which naltep.exe takes from the wide
# command line and writes back as UTF-8.
work=$top/Übung-Łódź
mkdir "$work"
# A host path as the Windows program names it: through Wine's drive Z:.
win() { printf 'Z:%s' "$1" | tr / '\\'; }
fail() {
  echo "FAIL: $*"
  exit 1
}
windows() {
  status=0
  timeout 120 "$wine" "$exe" "$@" || status=$?
  [ "$status" -ne 124 ] || fail "naltep.exe $1 did not end within two minutes"
  return "$status"
}

src=$work/source
mkdir "$src"
size=0
for name in NALdemo.hlp Nal.cfg bu_mess.1 bu_mess.2 message.1 message.2 phone.1 phone.2 \
  station.1 station.2; do
  head -c "$size" /dev/urandom >"$src/$name"
  size=$((size * 3 + 7))
done
head -c 1234567 /dev/urandom >"$src/NALTrain.exe"
head -c 54321 /dev/urandom >"$work/setup.exe"

"$linux" pack --setup "$work/setup.exe" "$src" "$work/linux" >/dev/null ||
  fail "Linux naltep could not pack"
windows pack --setup "$(win "$work/setup.exe")" "$(win "$src")" "$(win "$work/windows")" \
  >/dev/null || fail "naltep.exe could not pack"
for file in NALTEP setup.exe; do
  cmp "$work/linux/$file" "$work/windows/$file" || fail "$file differs between the platforms"
done

# Each lists and verifies the other's package; the source folder holds what
# an installation leaves.
listed=$(windows list "$(win "$work/linux/NALTEP")") || fail "naltep.exe cannot list it"
case $listed in
*"$(win "$work/linux/NALTEP"): 17 entries"*) ;;
*) fail "naltep.exe does not name the package as it was given: $listed" ;;
esac
"$linux" list "$work/windows/NALTEP" >/dev/null || fail "Linux naltep cannot list it"
windows verify "$(win "$work/linux/NALTEP")" "$(win "$src")" >/dev/null ||
  fail "naltep.exe does not verify it"
"$linux" verify "$work/windows/NALTEP" "$src" >/dev/null || fail "Linux naltep does not verify it"

# And both see the same difference.
printf x >>"$src/phone.2"
if windows verify "$(win "$work/linux/NALTEP")" "$(win "$src")" >/dev/null 2>&1; then
  fail "naltep.exe misses a changed file"
fi
if "$linux" verify "$work/windows/NALTEP" "$src" >/dev/null 2>&1; then
  fail "Linux naltep misses a changed file"
fi

# naltep.exe reads a disc image that the Linux build made as the Linux build
# does: the package where it lies, and a disc cut short refused.
"$linux" pack --iso --setup "$work/setup.exe" "$src" "$work/disc.img" >/dev/null ||
  fail "Linux naltep could not make an image"
listed=$(windows list "$(win "$work/disc.img")") || fail "naltep.exe cannot list the image"
case $listed in
*"$(win "$work/disc.img"): 17 entries"*) ;;
*) fail "naltep.exe does not read the image as a disc: $listed" ;;
esac
# (Wine's console may end its lines with CR LF.)
[ "$(printf '%s\n' "$listed" | tr -d '\r' | sed '$d')" = "$("$linux" list "$work/disc.img" | sed '$d')" ] ||
  fail "naltep.exe lists the package on the image otherwise"
head -c $(($(wc -c <"$work/disc.img") - 2048)) "$work/disc.img" >"$work/cut.img"
if windows list "$(win "$work/cut.img")" >/dev/null 2>&1; then
  fail "naltep.exe misses an image cut short"
fi
echo "the same package on both platforms, read back by each, and an image read alike"
