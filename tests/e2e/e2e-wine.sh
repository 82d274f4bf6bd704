#!/bin/bash
# End-to-end tests of the Windows program: setup.exe under Wine in a
# private X server of 1024 x 768 with a window manager (openbox), at 120
# pixels per inch, driven with the keyboard and the mouse as a person
# would; the installed files checked byte for byte by naltep.exe. Both are
# the 32-bit programs we ship, run through scripts/wine32.
#
# Usage: e2e-wine.sh CASE WINDOWS_BUILD_DIR        (build-win32)
#
# Each case has its own Wine prefix; its drive C: is the prefix's drive_c,
# and a second drive D: is a folder of the case (a dosdevices symlink).
set -euo pipefail

case_name=$1
build=$(cd "$2" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/scripts/lib/wine.sh"
NALTEP_WINE=$WINE32

work=$(mktemp -d "${TMPDIR:-/tmp}/naltep-e2e-wine-XXXXXX")
shots=$build/e2e-screenshots/$case_name
rm -rf "$shots"
mkdir -p "$shots" "$work/content" "$work/d"
cleanup() {
  if [ $? -ne 0 ]; then
    xdriver_x_state >&2
    import -window root "$shots/failure.png" 2>/dev/null &&
      echo "the screen at the failure: $shots/failure.png" >&2
    xdriver_setup_output >&2
  fi
  wine_stop
  xdriver_stop_x
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# A host path as the Windows programs name it: through Wine's drive Z:.
win() { printf 'Z:%s' "$1" | tr / '\\'; }
naltep() {
  local status=0
  timeout "$WINE_TIMEOUT" "$NALTEP_WINE" "$build/naltep.exe" "$@" || status=$?
  [ "$status" -ne 124 ] || fail "naltep.exe $1 did not end within $WINE_TIMEOUT s"
  return "$status"
}

xdriver_start_x
xdriver_start_wm
wine_start "D=$work/d"
drive_c=$WINEPREFIX/drive_c
target=$drive_c/NAL_TEP

# A medium made by the publisher's tool from the demo content (any program
# file will do), in C:\medium, so that the program starts on drive C:.
medium=$drive_c/medium
cp "$top"/demo/content/* "$work/content/"
cp "$build/naltep.exe" "$work/content/NALTrain.exe"
naltep pack --setup "$(win "$build/setup.exe")" "$(win "$work/content")" "$(win "$medium")" \
  >/dev/null || fail "naltep.exe could not pack"
[ -f "$medium/setup.exe" ] || fail "no setup.exe on the medium"
package=$work/package-copy
cp "$medium/NALTEP" "$package"

# Starts a program of the medium in the background, in the medium's folder
# (C:\medium to the program).
start_setup() {
  XDRIVER_STATUS_FILE=$(mktemp)
  XDRIVER_OUTPUT_FILE=$(mktemp)
  (
    cd "$medium"
    "$NALTEP_WINE" "./$1" >"$XDRIVER_OUTPUT_FILE" 2>&1
    echo $? >"$XDRIVER_STATUS_FILE"
  ) &
  XDRIVER_SETUP_PID=$!
}

expect_exit_status() {
  local status
  status=$(xdriver_wait_exit) || fail "the program did not end"
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

expect_installed() {
  naltep verify "$(win "$package")" "$(win "$1")" || fail "installed files differ in $1"
}

# Clicks at a point of the client area of the window titled $1 (Wine's X
# window is the client area; the window manager draws the frame).
client_click() {
  local id x y
  id=$(xdriver_window "$1") || return 1
  x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
  xdriver_click $((x + $2)) $((y + $3)) "${4:-1}"
}

# Clicks the one button of a message window: centred, near its bottom.
client_click_ok() {
  local id width height
  id=$(xdriver_window "$1") || return 1
  width=$(xwininfo -id "$id" | sed -n 's/.*Width: *//p')
  height=$(xwininfo -id "$id" | sed -n 's/.*Height: *//p')
  client_click "$1" $((width / 2)) $((height - 30))
}

install_by_keyboard() {
  xdriver_keys "Setup ..." Return
  xdriver_keys "Zielverzeichnis..." Return
  xdriver_window "..." >/dev/null
  xdriver_shot "$shots/success.png"
  xdriver_keys "..." Return
}

case $case_name in
  keyboard)
    start_setup setup.exe
    xdriver_window "Setup ..." >/dev/null
    xdriver_shot "$shots/setup-window.png"
    install_by_keyboard
    expect_exit_status 0
    expect_installed "$target"
    ;;

  mouse)
    # "Starten" at 789,676 (85 x 28) in the setup window; "Akzeptieren" at
    # 232,123 (95 x 28) in the dialog; the message's one button.
    start_setup setup.exe
    client_click "Setup ..." $((789 + 42)) $((676 + 14))
    xdriver_window "Zielverzeichnis..." >/dev/null
    xdriver_shot "$shots/target-dialog.png"
    client_click "Zielverzeichnis..." $((232 + 47)) $((123 + 14))
    xdriver_window "..." >/dev/null
    client_click_ok "..."
    expect_exit_status 0
    expect_installed "$target"
    ;;

  chooser-mouse)
    # "Ändern"; in the chooser the drive box (its group at 5,6, the box at
    # 5,17 in it, lines 20 px high) opened and d: chosen; then double
    # clicks on "Programme" and "Training" in the directory list (its group
    # at 213,6, the list at 5,17 in it, the root's line first).
    mkdir -p "$work/d/Programme/Training"
    start_setup setup.exe
    client_click "Setup ..." $((789 + 42)) $((676 + 14))
    client_click "Zielverzeichnis..." $((232 + 47)) $((86 + 14))
    xdriver_window "Verzeichniswahl" >/dev/null
    client_click "Verzeichniswahl" $((10 + 90)) $((23 + 12))
    client_click "Verzeichniswahl" $((10 + 60)) $((23 + 25 + 20 + 10))
    list_x=$((218 + 60))
    list_top=$((23 + 2))
    client_click "Verzeichniswahl" "$list_x" $((list_top + 20 + 10)) 2   # "Programme"
    client_click "Verzeichniswahl" "$list_x" $((list_top + 40 + 10)) 2   # "Training"
    xdriver_shot "$shots/chooser.png"
    client_click "Verzeichniswahl" $((232 + 47)) $((169 + 14)) # "Akzeptieren"
    client_click "Zielverzeichnis..." $((232 + 47)) $((123 + 14))
    xdriver_window "..." >/dev/null
    client_click_ok "..."
    expect_exit_status 0
    expect_installed "$work/d/Programme/Training"
    [ ! -e "$target" ] || fail "the default target was used"
    ;;

  chooser-keyboard)
    # Tab to "Ändern"; in the chooser (the focus on "Abbrechen") Tab three
    # times to the drive box and Down to d:; Shift+Tab to the directory
    # list, Down and Enter open "Anwendungen"; Shift+Tab to "Akzeptieren".
    # Back in the dialog the focus is on "Ändern" again, as Windows keeps
    # it; Shift+Tab to "Akzeptieren".
    mkdir -p "$work/d/Anwendungen"
    start_setup setup.exe
    xdriver_keys "Setup ..." Return
    xdriver_keys "Zielverzeichnis..." Tab Return
    xdriver_keys "Verzeichniswahl" Tab Tab Tab Down
    xdriver_keys "Verzeichniswahl" shift+Tab Down Return
    xdriver_shot "$shots/chooser.png"
    xdriver_keys "Verzeichniswahl" shift+Tab Return
    xdriver_keys "Zielverzeichnis..." shift+Tab Return
    xdriver_window "..." >/dev/null
    xdriver_keys "..." Return
    expect_exit_status 0
    expect_installed "$work/d/Anwendungen"
    ;;

  missing-package)
    rm "$medium/NALTEP"
    start_setup setup.exe
    xdriver_keys "Setup ..." Return
    xdriver_keys "Zielverzeichnis..." Return
    xdriver_window "Fehler" >/dev/null
    xdriver_shot "$shots/error.png"
    xdriver_keys "Fehler" Return
    expect_exit_status 0
    [ -d "$target" ] || fail "the target directory was not created"
    [ -z "$(ls -A "$target")" ] || fail "files were written without a package"
    ;;

  truncated-package)
    truncate -s -100 "$medium/NALTEP"
    start_setup setup.exe
    xdriver_keys "Setup ..." Return
    xdriver_keys "Zielverzeichnis..." Return
    xdriver_window "Fehler" >/dev/null
    xdriver_shot "$shots/error.png"
    xdriver_keys "Fehler" Escape
    expect_exit_status 0
    if naltep verify "$(win "$package")" "$(win "$target")" >/dev/null 2>&1; then
      fail "a truncated package installed completely"
    fi
    cmp -s "$target/NALTrain.exe" "$work/content/NALTrain.exe" || fail "the program file is wrong"
    ;;

  renamed-setup)
    mv "$medium/setup.exe" "$medium/INSTALL.EXE"
    start_setup INSTALL.EXE
    xdriver_window "Setup ..." >/dev/null
    install_by_keyboard
    expect_exit_status 0
    expect_installed "$target"
    ;;

  *)
    fail "no such case"
    ;;
esac

echo "ok ($case_name)"
