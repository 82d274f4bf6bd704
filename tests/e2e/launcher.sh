#!/bin/bash
# The disc's "setup" where the program cannot run: it must say so in German,
# on the terminal and on the screen, naming what is missing.
#
#   missing-library  this machine, with the system's libxcb-xkb.so.1 taken
#                    away (an overlay in a mount namespace of its own)
#   old-glibc        a Debian 11 root (glibc 2.31, below the floor 2.35),
#                    made once with debootstrap into BUILD_DIR/debian11-root
#                    with xmessage, through chroot; skipped (77) where the
#                    Debian mirror cannot be reached
#
# Usage: launcher.sh CASE BUILD_DIR
set -euo pipefail

case_name=$1
build=$(cd "$2" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/tests/e2e/cases.sh"

[ "$(id -u)" -eq 0 ] || skip "mounts and roots need root"
unshare --mount true 2>/dev/null || skip "no mount namespace may be made here (unshare --mount)"

root=
if [ "$case_name" = old-glibc ]; then
  root=$build/debian11-root
  if [ ! -x "$root/bin/sh" ]; then
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
      awk '$1 !~ /security/ && $2 !~ /-/ { print $1; exit }')
    mirror=${mirror:-http://deb.debian.org/debian/}
    timeout 30 /usr/lib/apt/apt-helper download-file "${mirror}dists/bullseye/InRelease" \
      "$(mktemp)" >/dev/null 2>&1 || skip "the Debian mirror $mirror cannot be reached"
    echo "making the Debian 11 root $root (once; a few minutes)"
    rm -rf "$root.new"
    timeout 1200 debootstrap --variant=minbase --include=x11-utils bullseye "$root.new" \
      "$mirror" >"$build/debian11-root.log" 2>&1 ||
      fail "debootstrap failed: $(tail -n 5 "$build/debian11-root.log")"
    rm -rf "$root.new/var/cache/apt/archives"/*.deb
    mv "$root.new" "$root"
  fi
  work=$(mktemp -d "$root/tmp/naltep-XXXXXX")
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/naltep-launcher-XXXXXX")
fi
shots=$build/e2e-screenshots/launcher-$case_name
rm -rf "$shots"
mkdir -p "$shots" "$work/content"
cleanup() {
  [ $? -eq 0 ] || xdriver_failure "$shots/failure.png"
  xdriver_stop_x
  rm -rf "$work"
}
trap cleanup EXIT

tool() { "$build/naltep" "$@"; }
bundle_disc "$work"
xdriver_start_x

# shellcheck disable=SC2016 # expanded by the shell inside the namespace
case $case_name in
  missing-library)
    mkdir -p "$work/upper" "$work/overlay-work"
    mknod "$work/upper/libxcb-xkb.so.1" c 0 0 # an overlay's mark of a file taken away
    xdriver_start_setup unshare --mount --fork --kill-child sh -c '
      lib=/usr/lib/x86_64-linux-gnu
      mount -t overlay overlay -o "lowerdir=$lib,upperdir=$1/upper,workdir=$1/overlay-work" "$lib" &&
      exec "$1/disc/setup"' sh "$work"
    expected="libxcb-xkb.so.1"
    ;;
  old-glibc)
    inside=${work#"$root"}
    xdriver_start_setup unshare --mount --fork --kill-child sh -c '
      mount -t proc proc "$1/proc" && mount --rbind /dev "$1/dev" &&
      mkdir -p "$1/tmp/.X11-unix" && mount --bind /tmp/.X11-unix "$1/tmp/.X11-unix" &&
      exec chroot "$1" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 \
        DISPLAY="$DISPLAY" "$2/disc/setup"' sh "$root" "$inside"
    expected="Version 2.31"
    ;;
  *)
    fail "no such case"
    ;;
esac

# The message on the screen, in a window of the desktop's dialog tool.
message=$(xdriver_window "Setup ...")
xprop -id "$message" WM_CLASS | grep -qiE 'xmessage|zenity' ||
  fail "the window \"Setup ...\" is not a message: $(xprop -id "$message" WM_CLASS)"
xdriver_shot "$shots/message.png"
# And on the terminal, in German, naming what is missing.
grep -q "Das Setup-Programm kann auf diesem System nicht starten" "$XDRIVER_OUTPUT_FILE" ||
  fail "no German message on the terminal"
grep -qF "$expected" "$XDRIVER_OUTPUT_FILE" || fail "the message does not say \"$expected\""
xdriver_keys "Setup ..." Return
expect_exit_status 1
echo "ok ($case_name)"
