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
# and a second drive D: is a folder of the case (a dosdevices symlink); in
# the disc case D: is a CD drive holding a disc image that the Linux tool
# made (build/naltep) and fuseiso mounted, and setup.exe starts from D:\.
# The cases that both programs share are in cases.sh; here are how the
# program starts, the tool, the disc, and the chooser's cases on drive D:.
set -euo pipefail

case_name=$1
build=$(cd "$2" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
. "$top/scripts/lib/xdriver.sh"
. "$top/scripts/lib/wine.sh"
. "$top/tests/e2e/cases.sh"
NALTEP_WINE=$WINE32
linux_tool=$top/build/naltep
if [ "$case_name" = disc ]; then
  require_fuse
  if [ ! -x "$linux_tool" ]; then
    echo "SKIP ($case_name): no $linux_tool (make build) to make the disc image with"
    exit 77
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/naltep-e2e-wine-XXXXXX")
shots=$build/e2e-screenshots/$case_name
rm -rf "$shots"
mkdir -p "$shots" "$work/content" "$work/d"
cleanup() {
  [ $? -eq 0 ] || xdriver_failure "$shots/failure.png"
  wine_stop
  xdriver_stop_x
  [ -z "${disc_loop:-}" ] || losetup -d "$disc_loop"
  unmount_disc
  [ -z "${slow_pid:-}" ] || {
    fusermount3 -u "$work/d" 2>/dev/null || true
    wait "$slow_pid" 2>/dev/null || true
  }
  rm -rf "$work"
}
trap cleanup EXIT

# A host path as the Windows programs name it: through Wine's drive Z:.
win() { printf 'Z:%s' "$1" | tr / '\\'; }
# naltep.exe, the host paths among the arguments made Windows paths.
tool() {
  local args=() arg status=0
  for arg in "$@"; do
    [[ "$arg" != /* ]] || arg=$(win "$arg")
    args+=("$arg")
  done
  timeout "$WINE_TIMEOUT" "$NALTEP_WINE" "$build/naltep.exe" "${args[@]}" || status=$?
  [ "$status" -ne 124 ] || fail "naltep.exe $1 did not end within $WINE_TIMEOUT s"
  return "$status"
}

xdriver_start_x
xdriver_start_wm
wine_start "D=$work/d"
drive_c=$WINEPREFIX/drive_c
# Wine 8 shows a Unix symbolic link to a Windows program as the file it
# leads to, and deletes that file when told to delete the link: setup.exe
# can tell a link only from the path it resolves to, and refuses it, as
# neither replacing nor following it is safe. So the PE32 case shows the
# rule that no link is written through and a hard link is replaced, not how
# Windows' own links (reparse points) are replaced.
links_replaced=
target=$drive_c/NAL_TEP

# A medium made by the publisher's tool from the demo content (any program
# file will do), in C:\medium, so that the program starts on drive C:.
medium=$drive_c/medium
content=$work/content
setup_name=setup.exe
renamed=INSTALL.EXE
cp "$top"/demo/content/* "$content/"
cp "$build/naltep.exe" "$content/NALTrain.exe"
tool pack --setup "$build/setup.exe" "$content" "$medium" >/dev/null ||
  fail "naltep.exe could not pack"
[ -f "$medium/setup.exe" ] || fail "no setup.exe on the medium"

# Makes drive D: of the case's prefix a CD drive holding the disc image
# $1, mounted on the folder $2: dosdevices/d: the mount, d:: the device,
# the drive marked cdrom in the registry (its 64-bit view, which Wine's
# mount manager reads). Wine reads a CD's label from its device, and only
# from a block device: d:: is the image looped read-only where losetup
# may do that, else the image itself, which leaves the drive unlabelled.
wine_disc() {
  local device=$1
  if disc_loop=$(losetup -r -f --show "$1" 2>/dev/null); then
    device=$disc_loop
  else
    disc_loop=
    echo "note ($case_name): no loop device for $1; Wine shows drive D: without its label"
  fi
  ln -sfn "$2" "$WINEPREFIX/dosdevices/d:"
  ln -sfn "$device" "$WINEPREFIX/dosdevices/d::"
  wine_step "$NALTEP_WINE" reg add 'HKLM\Software\Wine\Drives' /v d: /t REG_SZ /d cdrom \
    /reg:64 /f || return 1
  # A new server takes the drive up.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p
  wine_step "$NALTEP_WINE" cmd /c exit
}

# The disc case: the same content as the disc for both platforms, with
# setup.exe, whose autorun.inf starts it, and the Linux program with what it
# carries (where the Linux build laid it out), on drive D:. setup.exe is
# signed, as a publisher ships it, with a code-signing certificate made
# here.
if [ "$case_name" = disc ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" \
    -days 2 -subj "/CN=NAL Test Publisher" -addext extendedKeyUsage=codeSigning 2>/dev/null &&
    openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.p12" \
      -passout pass:e2e-secret || fail "openssl could not make the test certificate"
  linux_setup=()
  [ ! -f "$top/build/bundle/setup" ] || linux_setup=(--setup "$top/build/bundle/setup")
  NALTEP_SIGN_PASSWORD=e2e-secret "$linux_tool" pack --iso --sign "$work/cert.p12" \
    --setup "$build/setup.exe" "${linux_setup[@]}" "$content" "$work/disc.iso" >/dev/null ||
    fail "naltep could not make the signed disc image"
  "$linux_tool" list "$work/disc.iso" | grep -qx "setup.exe: signed by CN = NAL Test Publisher" ||
    fail "naltep list refuses the disc image or does not name who signed setup.exe"
  mount_disc "$work/disc.iso" "$work/disc"
  osslsigncode verify -CAfile "$work/cert.pem" "$work/disc/setup.exe" >/dev/null ||
    fail "osslsigncode does not accept the signature of the disc's setup.exe"
  wine_disc "$work/disc.iso" "$work/disc" || fail "Wine did not take the disc as drive D:"
  if [ -n "$disc_loop" ]; then
    timeout "$WINE_TIMEOUT" "$NALTEP_WINE" cmd /c vol d: 2>/dev/null | grep -q "is NALTEP" ||
      fail "Wine does not read the disc's label NALTEP on drive D:"
  fi
  medium=$work/disc
  tr -d '\r' <"$medium/autorun.inf" | grep -qx "open=$setup_name" ||
    fail "the disc's autorun.inf does not start $setup_name"
fi
# The slow medium: drive D: read at 2 MB/s through a FUSE file system of
# the case's own (slow_medium of the Linux build), holding a package of
# 20 MB whose program file is split in parts of about 3 MB: the run takes
# some ten seconds, longer than Windows waits before it calls a program
# hung (5 s); each entry less.
if [ "$case_name" = slow-medium ]; then
  slow_medium=$top/build/tests/slow_medium
  if [ ! -x "$slow_medium" ] || [ ! -e /dev/fuse ] || ! command -v fusermount3 >/dev/null; then
    echo "SKIP ($case_name): no $slow_medium (make build) or no FUSE on this machine"
    exit 77
  fi
  head -c $((20 * 1024 * 1024)) /dev/urandom >"$content/NALTrain.exe"
  tool pack --setup "$build/setup.exe" "$content" "$work/slow-source" >/dev/null ||
    fail "naltep.exe could not pack"
  "$slow_medium" "$work/slow-source" "$work/d" $((2 * 1024 * 1024)) &
  slow_pid=$!
  for _ in $(seq 50); do
    ! mountpoint -q "$work/d" || break
    sleep 0.1
  done
  mountpoint -q "$work/d" || fail "the slow medium is not mounted"
  medium=$work/d
fi
package=$work/package-copy
cp "$medium/NALTEP" "$package"

# Starts a program of the medium in the background, in the medium's folder
# (C:\medium to the program; the disc's from D:\).
start_program() {
  local program="./$1"
  [ "$case_name" != disc ] || program="D:\\$1"
  XDRIVER_STATUS_FILE=$(mktemp)
  XDRIVER_OUTPUT_FILE=$(mktemp)
  (
    cd "$medium"
    "$NALTEP_WINE" "$program" >"$XDRIVER_OUTPUT_FILE" 2>&1
    echo $? >"$XDRIVER_STATUS_FILE"
  ) &
  XDRIVER_SETUP_PID=$!
}

case $case_name in
  chooser-mouse)
    # "Ändern"; in the chooser the drive box opened (its lines 20 px high)
    # and d: chosen; then double clicks on "Programme" and "Training" in
    # the directory list (the root's line first).
    mkdir -p "$work/d/Programme/Training"
    start_program "$setup_name"
    click_button "Setup ..." Starten
    click_button "Zielverzeichnis..." Ändern
    xdriver_window "Verzeichniswahl" >/dev/null
    click_control "Verzeichniswahl" "drive box" 90 12
    click_control "Verzeichniswahl" "drive box" 60 $((25 + 20 + 10))
    click_control "Verzeichniswahl" "directory list" 60 $((2 + 20 + 10)) 2 # "Programme"
    click_control "Verzeichniswahl" "directory list" 60 $((2 + 40 + 10)) 2 # "Training"
    xdriver_shot "$shots/chooser.png"
    expect_installed_in_chosen "$work/d/Programme/Training"
    ;;

  chooser-keyboard)
    # Tab to "Ändern"; in the chooser (the focus on "Abbrechen") Tab three
    # times to the drive box; Alt+Down opens its list, Down and Esc leave it
    # on c:, Down in the closed box goes to d:; Shift+Tab to the directory
    # list, Down and Enter open "Anwendungen"; Shift+Tab to "Akzeptieren".
    # Back in the dialog the focus is on "Ändern" again, as Windows keeps
    # it; Shift+Tab to "Akzeptieren".
    mkdir -p "$work/d/Anwendungen"
    start_program "$setup_name"
    xdriver_keys "Setup ..." Return
    xdriver_keys "Zielverzeichnis..." Tab Return
    xdriver_keys "Verzeichniswahl" Tab Tab Tab alt+Down Down Escape Down
    xdriver_keys "Verzeichniswahl" shift+Tab Down Return
    xdriver_shot "$shots/chooser.png"
    xdriver_keys "Verzeichniswahl" shift+Tab Return
    xdriver_keys "Zielverzeichnis..." shift+Tab Return
    xdriver_window "..." >/dev/null
    xdriver_keys "..." Return
    expect_exit_status 0
    expect_installed "$work/d/Anwendungen"
    ;;

  chooser-error)
    # In the chooser on drive D: (Tab three times, Down) the folder
    # "Anwendungen" goes away while it is listed; opening it (Shift+Tab,
    # Down, Enter) ends in the error display. Dismissed, the error display
    # leaves the chooser active, and it stays so once the window manager
    # has settled: keys typed without focusing a window reach it, and from
    # the directory list Shift+Tab reaches "Akzeptieren".
    mkdir -p "$work/d/Anwendungen"
    start_program "$setup_name"
    xdriver_keys "Setup ..." Return
    xdriver_keys "Zielverzeichnis..." Tab Return # "Ändern"
    chooser=$(xdriver_window "Verzeichniswahl")
    xdriver_keys "Verzeichniswahl" Tab Tab Tab Down
    rmdir "$work/d/Anwendungen"
    xdriver_keys "Verzeichniswahl" shift+Tab Down Return
    xdriver_window "setup" >/dev/null
    xdriver_shot "$shots/error.png"
    xdriver_keys "setup" Return
    sleep 0.5
    [ "$(xdotool getactivewindow)" = "$chooser" ] || fail "the chooser is not active again"
    xdotool key --delay 80 shift+Tab Return
    sleep 0.5
    xdriver_viewable "$chooser" && fail "the keys did not reach the chooser's Akzeptieren"
    xdriver_keys "Zielverzeichnis..." shift+Tab Return # "Akzeptieren"
    xdriver_window "..." >/dev/null
    xdriver_keys "..." Return
    expect_exit_status 0
    expect_installed "$work/d"
    ;;

  decoy-dlls)
    # DLLs copied beside setup.exe and naltep.exe, named like each DLL they
    # import and like DLLs that Windows' own DLLs load by name, each
    # leaving a marker when loaded (decoy.c). Wine prefers its built-in
    # DLLs and so would hide the fault: "n,b" makes it take a DLL it finds
    # first, as Windows does, for every name that is not one of Windows'
    # known DLLs (those Windows takes from the system folder itself).
    # WINEDEBUG=+loaddll shows where each DLL came from. After a whole
    # installation, and naltep.exe run from that folder, no marker exists.
    cp "$build/naltep.exe" "$medium/"
    i686-w64-mingw32-gcc -O2 -shared -nostdlib -Wl,-e,_DllMain@12 -o "$work/decoy.dll" \
      "$top/tests/e2e/decoy.c" -lkernel32 || fail "the decoy DLL does not build"
    known=" kernel32 msvcrt user32 gdi32 shell32 oleaut32 ole32 advapi32 imm32 shlwapi "
    imports=$(i686-w64-mingw32-objdump -p "$medium/setup.exe" "$medium/naltep.exe" |
      sed -n 's/^[[:space:]]*DLL Name: \(.*\)\.[dD][lL][lL]$/\1/p' | tr A-Z a-z | sort -u)
    probed="mpr oleacc version uxtheme dwmapi cryptbase comctl32 winmm msimg32 userenv propsys
      profapi sspicli dbghelp"
    overrides=
    for name in $(printf '%s\n' $imports $probed | sort -u); do
      cp "$work/decoy.dll" "$medium/$name.dll"
      # Wine's own user32 imports version.dll, which Windows' does not: it
      # is loaded before the program's first instruction, and under the
      # override would come from beside setup.exe whatever the program
      # does. So setup.exe runs with version.dll found as Wine finds it,
      # naltep.exe (which imports no user32) with the override.
      [[ "$known" == *" $name "* ]] || [ "$name" = version ] || overrides="$overrides;$name=n,b"
    done
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES$overrides" WINEDEBUG=+loaddll
    start_program "$setup_name"
    install_by_keyboard
    expect_exit_status 0
    export WINEDEBUG=-all
    expect_installed "$target"
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;version=n,b"
    for run in "--help" "list NALTEP"; do
      # shellcheck disable=SC2086 # the run's words
      (cd "$medium" && WINEDEBUG=+loaddll timeout "$WINE_TIMEOUT" "$NALTEP_WINE" ./naltep.exe \
        $run >>"$work/naltep.log" 2>&1) ||
        fail "naltep.exe $run failed: $(tail -n 5 "$work/naltep.log")"
    done
    markers=$(find "$medium" -maxdepth 1 -name '*.loaded' -printf '%f ')
    if [ -n "$markers" ]; then
      grep -ih 'loaddll.*medium' "$XDRIVER_OUTPUT_FILE" "$work/naltep.log" >&2 || true
      fail "DLLs were loaded from beside the programs: $markers"
    fi
    ;;

  slow-medium)
    # During the run Windows is asked four times a second whether the
    # program is hung (hung_check.exe); a window is put over the setup
    # window and taken away, and the setup window is seen repainted where
    # it lay; an Enter and an Esc are typed, which must not press the
    # closing message's OK (the message stays until its own Enter). Seen
    # under Wine: a program that asks for no messages during the run is
    # called hung here, but its window is repainted all the same (Wine
    # keeps its picture), and keys typed into it meanwhile never reach a
    # message window that comes later; so only the first check tells the
    # run that answers from the one that does not.
    start_program "$setup_name"
    xdriver_keys "Setup ..." Return
    xdriver_window "Zielverzeichnis..." >/dev/null
    "$NALTEP_WINE" "$build/tests/hung_check.exe" "Setup ..." 120 >"$work/hung.txt" 2>&1 &
    hung_pid=$!
    xdriver_keys "Zielverzeichnis..." Return
    sleep 2
    xdriver_window_now "..." >/dev/null && fail "the run was over at once: the medium is not slow"
    xmessage -geometry 500x300+250+150 "Ein Fenster darüber" &
    cover_pid=$!
    sleep 1
    kill "$cover_pid"
    wait "$cover_pid" 2>/dev/null || true
    sleep 1.5
    xdriver_shot "$shots/uncovered.png"
    pixel=$(import -window root -crop 1x1+500+300 -depth 8 txt:- | grep -o '#[0-9A-F]\{6\}' | head -1)
    [ "$pixel" = "#0000FF" ] ||
      fail "where the window lay during the run the setup window is $pixel, not repainted blue"
    xdotool key --delay 80 Return Escape
    xdriver_window "..." >/dev/null
    sleep 1.5
    xdriver_window_now "..." >/dev/null ||
      fail "the closing message went by itself: a key typed during the run pressed its OK"
    xdriver_keys "..." Return
    expect_exit_status 0
    wait "$hung_pid" || fail "Windows called the program hung during the run: $(cat "$work/hung.txt")"
    expect_installed "$target"
    ;;

  *)
    shared_case "$case_name"
    ;;
esac

echo "ok ($case_name)"
