#!/bin/bash
# End-to-end tests: the built setup program in a private X server at
# 1024 x 768 and 120 pixels per inch, driven with the keyboard and the mouse
# as a person would, its installed files checked against the package. The
# window-manager cases run it under openbox at 96, 120 and 144 pixels per
# inch and look at the windows' frames and stacking; window-manager-xfwm4
# runs the same under xfwm4, which keeps the chooser above the setup window
# only where it knew the chooser's owner, the target dialog, when the
# chooser was first shown; window-manager-kwin and window-manager-mutter
# under KDE's and GNOME's window managers with a bottom panel that reserves
# 44 px, where the windows must keep to the rest of the screen, the buttons
# in the mouse's reach. The cases that both programs share are in
# cases.sh; here are how the program starts, the tool, the chooser's cases
# on drive C:, the disc on drive D: and the Linux program's own cases.
#
# Usage: e2e.sh CASE BUILD_DIR
set -euo pipefail

case_name=$1
build=$(cd "$2" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/tests/e2e/cases.sh"
[ "$case_name" != disc ] || require_fuse

work=$(mktemp -d "${TMPDIR:-/tmp}/naltep-e2e-XXXXXX")
shots=$build/e2e-screenshots/$case_name
rm -rf "$shots"
mkdir -p "$shots" "$work/c" "$work/content"
# After a failure: what was on the screen, and what the program printed.
cleanup() {
  [ $? -eq 0 ] || xdriver_failure "$shots/failure.png"
  [ -z "${panel_pid:-}" ] || kill "$panel_pid" 2>/dev/null || true
  xdriver_stop_x
  unmount_disc
  rm -rf "$work"
}
trap cleanup EXIT

tool() { "$build/naltep" "$@"; }
start_program() {
  local name=$1
  shift
  xdriver_start_setup "$medium/$name" "$@"
}

# A medium made by the publisher's tool from the demo content.
medium=$work/c/medium
content=$work/content
setup_name=setup
renamed=Installieren.bin
cp "$top"/demo/content/* "$content/"
cp "$build/naltrain-demo" "$content/NALTrain.exe"
tool pack --setup "$build/setup" "$content" "$medium" >/dev/null
package=$work/package-copy
cp "$medium/NALTEP" "$package"

export NALTEP_DRIVES="C=$work/c;Z=/"
links_replaced=yes
target=$work/c/NAL_TEP

# The disc case: the medium is a disc image made by the tool, mounted as
# drive D:, and the installation is checked against the image itself.
if [ "$case_name" = disc ]; then
  tool pack --iso --setup "$build/setup" "$content" "$work/disc.iso" >/dev/null
  mount_disc "$work/disc.iso" "$work/disc"
  medium=$work/disc
  package=$work/disc.iso
  export NALTEP_DRIVES="C=$work/c;D=$medium;Z=/"
fi

# The window manager's cases: 96 and 120 pixels per inch on 1024 x 768,
# 144 on 1920 x 1080.
case $case_name in
  window-manager-xfwm4)
    export XDRIVER_WM=xfwm4 XDRIVER_DPI=120
    ;;
  window-manager-kwin | window-manager-mutter)
    export XDRIVER_WM=${case_name#window-manager-} XDRIVER_DPI=120
    [ "$XDRIVER_WM" != kwin ] || XDRIVER_WM=kwin_x11
    panel_height=44
    ;;
  window-manager-*)
    export XDRIVER_WM=openbox XDRIVER_DPI=${case_name#window-manager-}
    [ "$XDRIVER_DPI" != 144 ] || export XDRIVER_SCREEN=1920x1080
    ;;
esac
screen_width=${XDRIVER_SCREEN%x*} screen_height=${XDRIVER_SCREEN#*x}
# What windows get of the screen: all of it, or what the panel leaves.
area_height=$((screen_height - ${panel_height:-0}))

# The outer bounds of a window, frame included: sets ${1}_left, _top,
# _width and _height.
frame_of() {
  local bounds
  bounds=$(xdriver_frame "$2")
  read -r "${1}_left" "${1}_top" "${1}_width" "${1}_height" <<<"$bounds"
}

# Fails unless the windows $2... lie in the stack below window $1.
expect_above() {
  local top=$1 stack
  shift
  stack=$(xdriver_stacking)
  local top_at below_at id
  top_at=$(grep -nx "$top" <<<"$stack" | cut -d: -f1)
  [ -n "$top_at" ] || fail "window $top is not managed"
  for id in "$@"; do
    below_at=$(grep -nx "$id" <<<"$stack" | cut -d: -f1)
    [ -n "$below_at" ] && [ "$below_at" -lt "$top_at" ] ||
      fail "window $top is not above window $id (stack bottom to top: $(echo $stack))"
  done
}

# Fails unless the window's frame is centred on what windows get of the
# screen (to the pixel that integer halves lose).
# shellcheck disable=SC2154 # frame_of sets the NAME_left, _top, _width and _height it reads
expect_centred() {
  frame_of centred "$2"
  [ "$centred_left" = $(((screen_width - centred_width) / 2)) ] &&
    [ "$centred_top" = $(((area_height - centred_height) / 2)) ] ||
    fail "$1 is not centred by its frame: $centred_left,$centred_top ${centred_width}x$centred_height"
}

xdriver_start_x
if [ -n "${panel_height:-}" ]; then
  "$build/naltep_test_panel" "$panel_height" &
  panel_pid=$!
  waited=0
  until [[ "$(xprop -root _NET_WORKAREA)" == *"= 0, 0, $screen_width, $area_height"* ]]; do
    [ "$waited" -lt 100 ] || fail "the panel reserves no room: $(xprop -root _NET_WORKAREA)"
    sleep 0.1
    waited=$((waited + 1))
  done
fi

case $case_name in
  chooser-mouse)
    # "Ändern", then double clicks on "Programme" and "Training" in the
    # directory list (lines 19 px high, the root's line first).
    mkdir -p "$work/c/Programme/Training"
    start_program "$setup_name"
    click_button "Setup ..." Starten
    click_button "Zielverzeichnis..." Ändern
    xdriver_window "Verzeichniswahl" >/dev/null
    click_control "Verzeichniswahl" "directory list" 60 $((2 + 19 * 2 + 9)) 2 # "Programme"
    click_control "Verzeichniswahl" "directory list" 60 $((2 + 19 * 2 + 9)) 2 # "Training"
    xdriver_shot "$shots/chooser.png"
    expect_installed_in_chosen "$work/c/Programme/Training"
    ;;

  chooser-keyboard)
    # Tab to "Ändern"; in the chooser Tab twice to the directory list,
    # Down and Enter open "Anwendungen" (the first line below the root);
    # Shift+Tab back to the chooser's "Akzeptieren". Back in the dialog the
    # focus is on "Ändern" again; Shift+Tab to "Akzeptieren".
    mkdir -p "$work/c/Anwendungen"
    start_program "$setup_name"
    xdriver_keys "Setup ..." Return
    xdriver_keys "Zielverzeichnis..." Tab Return
    xdriver_keys "Verzeichniswahl" Tab Tab Down Return
    xdriver_shot "$shots/chooser.png"
    xdriver_keys "Verzeichniswahl" shift+Tab Return
    xdriver_shot "$shots/dialog-after-chooser.png"
    xdriver_keys "Zielverzeichnis..." shift+Tab Return
    xdriver_window "..." >/dev/null
    xdriver_keys "..." Return
    expect_exit_status 0
    expect_installed "$work/c/Anwendungen"
    ;;

  window-manager-*)
    # The whole way by the keyboard, past a drive that is not ready, with
    # a click on the blocked setup window and each window minimised on the
    # way; the frames as the window manager drew them.
    export NALTEP_DRIVES="C=$work/c;D=$work/no-medium;Z=/"
    start_program "$setup_name"
    setup=$(xdriver_window "Setup ...")
    frame_of setup "$setup"
    # xfwm4 maximises a window as large as the screen and then leaves out
    # its side and bottom borders, so that a 5 px strip of desktop shows
    # around it; not checked there.
    # shellcheck disable=SC2154 # frame_of sets the NAME_left ... it reads
    [ "$XDRIVER_WM" = xfwm4 ] ||
      [ "$setup_left $setup_top $setup_width $setup_height" = "0 0 $screen_width $area_height" ] ||
      fail "the setup window's frame is $setup_left,$setup_top ${setup_width}x$setup_height"
    # openbox offers to minimise every window; with no taskbar to bring it
    # back from, a minimised window of the program comes back by itself.
    xdotool windowminimize "$setup"
    sleep 0.8
    xdriver_viewable "$setup" || fail "the minimised setup window stayed out of sight"

    if [ -n "${panel_height:-}" ]; then
      # Both buttons stand where the window's outer size puts them (85 x 28
      # at 120 pixels per inch), wholly above the panel; the mouse presses
      # "Starten".
      client_x=0 client_y=0
      eval "$(xwininfo -id "$setup" | awk '
        /Absolute upper-left X:/ { print "client_x=" $4 }
        /Absolute upper-left Y:/ { print "client_y=" $4 }')"
      button_top=$((client_y + area_height - 28 - area_height / 12))
      [ $((button_top + 28)) -le "$area_height" ] ||
        fail "the buttons reach down to $((button_top + 28)), under the panel at $area_height"
      xdriver_shot "$shots/setup-window.png"
      xdriver_click $((client_x + 789 + 42)) $((button_top + 14))
    else
      xdriver_keys "Setup ..." Return
    fi
    dialog=$(xdriver_window "Zielverzeichnis...")
    expect_centred "the target dialog" "$dialog"
    frame_of dialog "$dialog"
    # The modal dialog, minimised, comes back too.
    xdotool windowminimize "$dialog"
    sleep 0.8
    xdriver_viewable "$dialog" || fail "the minimised target dialog stayed out of sight"

    xdriver_keys "Zielverzeichnis..." Tab Return # "Ändern"
    chooser=$(xdriver_window "Verzeichniswahl")
    sleep 0.3
    frame_of chooser "$chooser"
    # shellcheck disable=SC2154 # frame_of sets the NAME_left ... it reads
    [ "$chooser_left,$chooser_top" = "$dialog_left,$((dialog_top + dialog_height))" ] ||
      fail "the chooser's frame starts at $chooser_left,$chooser_top, not below the dialog's"
    xdriver_shot "$shots/chooser.png"
    xdotool windowminimize "$chooser"
    sleep 0.8
    xdriver_viewable "$chooser" || fail "the minimised chooser stayed out of sight"

    # A click on the setup window leaves the chooser above it.
    xdriver_click 10 $((area_height - 10))
    xdriver_viewable "$chooser" || fail "the chooser went out of sight"
    expect_above "$chooser" "$setup"
    expect_above "$dialog" "$setup"

    # Drive d: in the drive box (Tab to it, then Down) is not ready.
    xdriver_keys "Verzeichniswahl" Tab Tab Tab Down
    error=$(xdriver_window "setup")
    expect_centred "the error display" "$error"
    expect_above "$error" "$setup" "$dialog" "$chooser"
    xdriver_shot "$shots/error-display.png"

    # Minimised, the error display comes back on top.
    xdotool windowminimize "$error"
    sleep 0.8
    xdriver_viewable "$error" || fail "the minimised error display stayed out of sight"
    expect_above "$error" "$setup" "$dialog" "$chooser"

    # Dismissed, it leaves the focus where it was: on the drive box, from
    # where Tab Tab reaches the chooser's "Akzeptieren".
    xdriver_keys "setup" Return
    [ "$(xdotool getactivewindow)" = "$chooser" ] || fail "the chooser is not active again"
    xdotool key --delay 80 Tab Tab Return
    sleep 0.5
    xdriver_viewable "$chooser" && fail "the keys did not reach the chooser's Akzeptieren"

    xdriver_keys "Zielverzeichnis..." Return
    done_message=$(xdriver_window "...")
    expect_centred "the success message" "$done_message"
    expect_above "$done_message" "$setup"
    xdriver_keys "..." Return
    expect_exit_status 0
    expect_installed "$target"
    ;;

  toolkit-options)
    # Options meant for the toolkit are the user's arguments too, and the
    # program reads none: the window still comes up on this display.
    start_program "$setup_name" -platform offscreen -style fusion
    xdriver_window "Setup ..." >/dev/null
    xdriver_keys "Setup ..." Escape
    expect_exit_status 0
    ;;

  *)
    shared_case "$case_name"
    ;;
esac

echo "ok ($case_name)"
