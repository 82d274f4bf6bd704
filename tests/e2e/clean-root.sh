#!/bin/bash
# The Linux disc on a machine that is not the one it was built on: a clean
# Debian 13 root with the libraries an X desktop has (scripts/bundle-setup
# names them) and no font of Arial's metrics. The root also holds Debian
# 13's own Qt and ICU, newer than the ones the disc carries: the program
# must load every Qt and ICU library, every Qt plugin and its font from the
# disc, and install by keys.
#
# The root is made once with debootstrap from apt's Debian mirror and kept
# in the build tree (BUILD_DIR/debian13-root, about 600 MB, a few minutes);
# where the mirror cannot be reached the test says so and is skipped (77).
# The program runs in the root through chroot, in a mount namespace of its
# own (unshare) that gives it /proc, /dev and the X server's socket, and
# takes them away again when it ends.
#
# Usage: clean-root.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
case_name=clean-root
. "$top/scripts/lib/xdriver.sh"
. "$top/tests/e2e/cases.sh"

root=$build/debian13-root
suite=trixie
# An X desktop's libraries (X11, xcb, fontconfig with its DejaVu fonts,
# FreeType, GL), and Debian 13's Qt and ICU.
packages=libx11-6,libx11-xcb1,libxcb1,libxcb-randr0,libxcb-render0,libxcb-shape0,libxcb-shm0
packages=$packages,libxcb-sync1,libxcb-xfixes0,libxcb-xkb1,libfontconfig1,libfreetype6,libgl1
packages=$packages,libegl1,libopengl0,libglx0,libqt6widgets6,libicu76


for tool in debootstrap unshare chroot bsdtar; do
  command -v "$tool" >/dev/null || skip "no $tool here (scripts/install-deps installs it)"
done
[ "$(id -u)" -eq 0 ] || skip "making and entering a root needs root"
unshare --mount true 2>/dev/null || skip "no mount namespace may be made here (unshare --mount)"

if [ ! -x "$root/bin/sh" ]; then
  mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk '$1 !~ /security/ && $2 !~ /-/ { print $1; exit }')
  mirror=${mirror:-http://deb.debian.org/debian/}
  probe=$(mktemp)
  if ! timeout 30 /usr/lib/apt/apt-helper download-file "${mirror}dists/$suite/InRelease" \
    "$probe" >/dev/null 2>&1; then
    rm -f "$probe"
    skip "the Debian mirror $mirror cannot be reached to make a Debian 13 root"
  fi
  rm -f "$probe"
  echo "making the Debian 13 root $root from $mirror (once; a few minutes)"
  rm -rf "$root.new"
  timeout 1200 debootstrap --variant=minbase --include="$packages" "$suite" "$root.new" \
    "$mirror" >"$build/debian13-root.log" 2>&1 ||
    fail "debootstrap failed: $(tail -n 5 "$build/debian13-root.log")"
  rm -rf "$root.new/var/cache/apt/archives"/*.deb
  mv "$root.new" "$root"
fi

shots=$build/e2e-screenshots/$case_name
rm -rf "$shots"
mkdir -p "$shots"
work=$(mktemp -d "$root/tmp/naltep-XXXXXX")
inside=${work#"$root"}
mkdir -p "$work/content" "$work/c"
cleanup() {
  if [ $? -ne 0 ]; then
    xdriver_failure "$shots/failure.png"
  fi
  xdriver_stop_x
  rm -rf "$work"
}
trap cleanup EXIT

tool() { "$build/naltep" "$@"; }
bundle_disc "$work"
package=$work/disc.iso
target=$work/c/NAL_TEP

xdriver_start_x
# Only what a desktop session sets reaches the program.
# shellcheck disable=SC2016 # expanded by the shell inside the namespace
xdriver_start_setup unshare --mount --fork --kill-child sh -c '
  mount -t proc proc "$1/proc" && mount --rbind /dev "$1/dev" &&
  mkdir -p "$1/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$1/tmp/.X11-unix" &&
  exec chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" QT_FONT_DPI="$QT_FONT_DPI" NALTEP_DRIVES="C=$2/c;D=$2/disc;Z=/" \
    "$2/disc/setup"' sh "$root" "$inside"

setup=$(xdriver_window "Setup ...")
xdriver_shot "$shots/setup-window.png"
xdriver_keys "Setup ..." Return
xdriver_window "Zielverzeichnis..." >/dev/null
xdriver_shot "$shots/target-dialog.png"

# Every Qt and ICU library, plugin and font the program has loaded comes
# from the disc (the paths as seen from outside the root).
pid=$(xdotool getwindowpid "$setup")
loaded=$(awk '$6 ~ /^\// { print $6 }' "/proc/$pid/maps" | sort -u)
leaked=$(grep -E 'libQt6|libicu|/plugins/|\.ttf$' <<<"$loaded" | grep -v "^$work/disc/lib/" || true)
[ -z "$leaked" ] || fail "loaded from the system, not from the disc: $(echo $leaked)"
grep -q "^$work/disc/lib/plugins/platforms/libqxcb.so$" <<<"$loaded" ||
  fail "the disc's xcb plugin is not loaded"
grep -q "^$work/disc/lib/fonts/LiberationSans-Regular.ttf$" <<<"$loaded" ||
  fail "the disc's Liberation Sans is not in use: $(grep -E '\.(ttf|otf)$' <<<"$loaded" | tr '\n' ' ')"

xdriver_keys "Zielverzeichnis..." Return
xdriver_window "..." >/dev/null
xdriver_shot "$shots/success.png"
xdriver_keys "..." Return
expect_exit_status 0
expect_installed "$target"
echo "ok ($case_name)"
