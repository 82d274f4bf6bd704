#!/bin/bash
# The disc's Linux program (build/bundle) in a Wayland session: weston,
# Debian's reference compositor, on its X11 backend in a private Xvfb (or
# mutter nested there), so that keys reach it through that X server as
# from a keyboard, and its screen can be taken.
#
#   xwayland       the session also runs Xwayland: the program takes its
#                  windows to X11 and installs by keys there
#   wayland-only   no X server: the setup window covers the screen
#                  (full-screen), the target dialog has the title bar Qt
#                  draws, caption and close box; the chooser beside the
#                  dialog takes its keys; keys install. (weston on its X11
#                  backend takes no pointer from xdotool here: a click lands
#                  where its pointer started, on its panel's launcher, so
#                  the mouse is not tried.)
#   wayland-only-mutter  the same under GNOME's compositor, mutter, which
#                  draws no title bars of its own on Wayland either: they
#                  are Qt's
#
# Where the compositor cannot run here the case says why and is skipped (77).
#
# Usage: wayland.sh CASE BUILD_DIR
set -euo pipefail

case_name=$1
build=$(cd "$2" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/tests/e2e/cases.sh"

compositor=weston
[ "$case_name" != wayland-only-mutter ] || compositor=mutter
command -v "$compositor" >/dev/null ||
  skip "no $compositor here (scripts/install-deps installs it)"
[ "$case_name" != xwayland ] || command -v Xwayland >/dev/null ||
  skip "no Xwayland here (scripts/install-deps installs it)"

work=$(mktemp -d "${TMPDIR:-/tmp}/naltep-wayland-XXXXXX")
shots=$build/e2e-screenshots/wayland-$case_name
rm -rf "$shots"
mkdir -p "$shots" "$work/c" "$work/content" "$work/runtime"
chmod 700 "$work/runtime"
compositor_pid=
cleanup() {
  if [ $? -ne 0 ]; then
    xdriver_failure "$shots/failure.png"
    echo "--- what $compositor printed:" >&2
    tail -n 20 "$work/compositor.log" >&2 || true
  fi
  if [ -n "${XDRIVER_SETUP_PID:-}" ]; then
    pkill -P "$XDRIVER_SETUP_PID" 2>/dev/null || true
    wait "$XDRIVER_SETUP_PID" 2>/dev/null || true
    XDRIVER_SETUP_PID=
  fi
  if [ -n "$compositor_pid" ]; then
    xdriver_kill_tree "$compositor_pid"
    wait "$compositor_pid" 2>/dev/null || true
  fi
  xdriver_stop_x
  rm -rf "$work"
}
trap cleanup EXIT

tool() { "$build/naltep" "$@"; }
bundle_disc "$work"
package=$work/disc.iso
target=$work/c/NAL_TEP
export NALTEP_DRIVES="C=$work/c;D=$work/disc;Z=/"

xdriver_start_x
host_display=$DISPLAY
export XDG_RUNTIME_DIR=$work/runtime
socket=wayland-naltep-$$
if [ "$compositor" = mutter ]; then
  # A window of the X server, 1024 x 768, found by its name (which xdotool
  # does not see); mutter wants a session bus.
  MUTTER_DEBUG_DUMMY_MODE_SPECS=1024x768 dbus-run-session -- mutter --wayland --nested --no-x11 \
    --wayland-display="$socket" >"$work/compositor.log" 2>&1 &
  find_output() { xwininfo -root -children | awk '$2 == "\"mutter\":" { print $1 }'; }
else
  weston_options=(--backend=x11-backend.so --use-pixman --width=1024 --height=768
    --socket="$socket" --idle-time=0)
  [ "$case_name" != xwayland ] || weston_options+=(--xwayland)
  weston "${weston_options[@]}" >"$work/compositor.log" 2>&1 &
  find_output() { xdotool search --classname '^weston'; }
fi
compositor_pid=$!
waited=0
until [ -S "$XDG_RUNTIME_DIR/$socket" ] && output=$(find_output | tail -n 1) && [ -n "$output" ]; do
  kill -0 "$compositor_pid" 2>/dev/null ||
    skip "$compositor does not run here: $(tail -n 3 "$work/compositor.log")"
  [ "$waited" -lt 200 ] || fail "$compositor did not come up"
  sleep 0.1
  waited=$((waited + 1))
done

# The compositor's screen, as the X server shows it.
shot() {
  sleep 0.5
  DISPLAY=$host_display import -window "$output" "$1"
}

# The colour of a pixel of a screenshot, as RRGGBB.
pixel() {
  convert "$1" -crop "1x1+$2+$3" -format '%[hex:p{0,0}]' info: | cut -c1-6
}

# Keys through the compositor, as from the keyboard.
keys() {
  DISPLAY=$host_display xdotool windowfocus "$output" key --delay 80 "$@"
  sleep 0.5
}

# Prints "LEFT TOP RIGHT BOTTOM" of what has the dialogs' button face
# colour in a screenshot, the setup window's own buttons left out: the
# windows in front of it, with the title bars Qt draws in that colour.
in_front() {
  convert "$1" -fill '#FF00FF' -opaque '#D4D0C8' -fill black +opaque '#FF00FF' \
    -fill white -opaque '#FF00FF' -fill black -draw 'rectangle 780,670 975,710' \
    -trim -format '%X %Y %w %h' info: |
    awk '{ x = $1 + 0; y = $2 + 0; print x, y, x + $3 - 1, y + $4 - 1 }'
}

# Takes screenshots into $1 until what stands in front of the setup window
# is the same in two of them (a window that comes up is drawn in full,
# title bar and all, before the user acts on it) and is at least $2 px
# wide; prints its bounds.
settled_front() {
  local before='' now tries=0 left top right bottom
  while :; do
    shot "$1"
    now=$(in_front "$1")
    read -r left top right bottom <<<"$now"
    [ "$now" != "$before" ] || [ $((right - left)) -lt "$2" ] || break
    [ "$tries" -lt 30 ] || return 1
    before=$now
    tries=$((tries + 1))
  done
  echo "$now"
}

# How many pixels of a WIDTHxHEIGHT part at LEFT,TOP of a screenshot are
# dark (text, the lines of a box): dark_pixels PNG LEFT TOP WIDTH HEIGHT.
dark_pixels() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" -colorspace Gray -threshold 40% -negate \
    -format '%[fx:int(mean*w*h)]' info:
}

# How many pixels of a screenshot are white.
white_pixels() {
  convert "$1" -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h)]' info:
}

case $case_name in
  xwayland)
    xwayland_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
      "$work/compositor.log" | tail -n 1)
    [ -n "$xwayland_display" ] || fail "weston names no Xwayland display"
    export WAYLAND_DISPLAY=$socket DISPLAY=$xwayland_display
    xdriver_start_setup "$work/disc/setup"
    # The windows are X11 windows: xdotool finds them on Xwayland's display
    # and types into them there. (weston's own X11 window manager places
    # them where it likes, so their places are not checked here.)
    xdriver_window "Setup ..." >/dev/null
    shot "$shots/setup-window.png"
    xdriver_keys "Setup ..." Return
    xdriver_keys "Zielverzeichnis..." Return
    xdriver_window "..." >/dev/null
    shot "$shots/success.png"
    xdriver_keys "..." Return
    expect_exit_status 0
    expect_installed "$target"
    ;;

  wayland-only | wayland-only-mutter)
    export WAYLAND_DISPLAY=$socket
    unset DISPLAY
    xdriver_start_setup "$work/disc/setup"
    export DISPLAY=$host_display
    waited=0
    until shot "$work/start.png" && [ "$(pixel "$work/start.png" 5 760)" = 0000FF ]; do
      [ "$waited" -lt 40 ] || fail "no setup window on the screen"
      waited=$((waited + 1))
    done
    # Drawn in full and active before the first key.
    settled_front "$shots/setup-window.png" 0 >/dev/null || fail "the screen does not settle"
    # Full-screen: no title bar above the blue, and "Starten" where the
    # screen's size puts it.
    [ "$(pixel "$work/start.png" 600 40)" = 0000FF ] ||
      fail "the setup window has a title bar or does not reach the top"
    [ "$(pixel "$work/start.png" 800 690)" != 0000FF ] ||
      fail "no \"Starten\" at the setup window's bottom right: it is not full-screen"

    keys Return
    front=$(settled_front "$shots/target-dialog.png" 400) ||
      fail "no target dialog in front of the setup window"
    read -r left upper right bottom <<<"$front"
    # A title bar that Qt draws above the dialog's client area (154 px
    # high at 120 pixels per inch), with the caption written in it and
    # its close box at the right: dark pixels in both.
    [ $((bottom - upper + 1)) -ge $((154 + 20)) ] ||
      fail "the target dialog has no title bar: $((bottom - upper + 1)) px high"
    [ "$(dark_pixels "$shots/target-dialog.png" $((left + 100)) $((upper + 4)) 200 18)" -gt 40 ] ||
      fail "no caption in the target dialog's title bar"
    [ "$(dark_pixels "$shots/target-dialog.png" $((right - 24)) $((upper + 4)) 20 18)" -gt 8 ] ||
      fail "no close box in the target dialog's title bar"

    # The chooser beside the dialog takes the keys: Tab to "Ändern" opens
    # it; Return presses its "Abbrechen", which has the focus; back in the
    # dialog, Shift+Tab goes from "Ändern" to "Akzeptieren".
    keys Tab Return
    # The chooser, larger than the dialog, widens what stands in front.
    chooser_front=$(settled_front "$shots/chooser.png" 400) || fail "the screen does not settle"
    [ "$chooser_front" != "$front" ] || fail "no chooser came up"
    keys Return
    settled_front "$shots/dialog-after-chooser.png" 400 >/dev/null || fail "no dialog"
    [ "$(white_pixels "$shots/dialog-after-chooser.png")" -lt 20000 ] ||
      fail "the chooser's Abbrechen did not get the key"
    keys shift+Tab Return
    settled_front "$shots/success.png" 200 >/dev/null || fail "no success message"
    keys Return
    expect_exit_status 0
    expect_installed "$target"
    ;;

  *)
    fail "no such case"
    ;;
esac
echo "ok ($case_name)"
