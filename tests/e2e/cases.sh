# shellcheck shell=bash
# The end-to-end cases that both programs share, and their helpers: the
# Linux setup program (e2e.sh) and setup.exe under Wine (e2e-wine.sh).
#
# A runner sets up its X server, medium and drives, and defines
#   start_program NAME [ARGS]  starts the program NAME of the medium in the
#                              background (xdriver: XDRIVER_SETUP_PID, ...)
#   tool ARGS                  the publisher's tool of its platform, with
#                              host paths as arguments
# and the variables top (the source tree), case_name, shots (screenshots),
# content (what the medium was packed from), medium, package (a copy of the
# medium's package, or a disc image that holds it), target (the default
# target directory), setup_name (the program's file on the medium) and
# renamed (the name a renamed copy gets), work (a folder of the case's
# own, outside every drive the program is shown), and links_replaced
# (not empty where the program sees a symbolic link in the target as a
# link and replaces it). Then shared_case CASE
# runs one of the cases below.
# shellcheck disable=SC2154 # the variables named above are the runner's

. "$top/scripts/lib/disc.sh"

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

expect_exit_status() {
  local status
  status=$(xdriver_wait_exit) || fail "the program did not end"
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

expect_installed() {
  tool verify "$package" "$1" || fail "installed files differ in $1"
}

# Accepts the folder chosen in the chooser, then in the target dialog, ends
# the installation and checks that it went into $1 and not the default.
expect_installed_in_chosen() {
  click_button "Verzeichniswahl" Akzeptieren
  click_button "Zielverzeichnis..." Akzeptieren
  xdriver_window "..." >/dev/null
  click_ok "..."
  expect_exit_status 0
  expect_installed "$1"
  [ ! -e "$target" ] || fail "the default target was used"
}

# Where the controls that the cases click stand in the client area of
# their window at 120 pixels per inch on a 1024 x 768 screen: x y width
# height. The dialogs keep their stored geometry; the setup window fills
# the screen, its form scaled to it.
declare -A control_at=(
  ["Setup ...:Starten"]="789 676 85 28"
  ["Zielverzeichnis...:Ändern"]="232 86 95 28"
  ["Zielverzeichnis...:Akzeptieren"]="232 123 95 28"
  ["Verzeichniswahl:Akzeptieren"]="232 169 95 28"
  ["Verzeichniswahl:drive box"]="10 23 185 25"
  ["Verzeichniswahl:directory list"]="218 23 197 127"
)

# Clicks at a point of the client area of the window titled $1, once or
# $4 times. xwininfo gives the client area's origin on the screen, also
# where a window manager draws a frame around it.
client_click() {
  local id x y
  id=$(xdriver_window "$1") || return 1
  x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
  xdriver_click $((x + $2)) $((y + $3)) "${4:-1}"
}

# Clicks at $3,$4 in the control $2 of the window titled $1, once or $5
# times.
click_control() {
  local x y width height
  read -r x y width height <<<"${control_at["$1:$2"]}"
  client_click "$1" $((x + $3)) $((y + $4)) "${5:-1}"
}

# Clicks the middle of the button $2 of the window titled $1.
click_button() {
  local x y width height
  read -r x y width height <<<"${control_at["$1:$2"]}"
  client_click "$1" $((x + width / 2)) $((y + height / 2))
}

# Clicks the one button of a message window: centred, near its bottom.
click_ok() {
  local id width height
  id=$(xdriver_window "$1") || return 1
  width=$(xwininfo -id "$id" | sed -n 's/.*Width: *//p')
  height=$(xwininfo -id "$id" | sed -n 's/.*Height: *//p')
  client_click "$1" $((width / 2)) $((height - 30))
}

# Ends the case as skipped (77), saying why: what this machine lacks.
skip() {
  echo "SKIP ($case_name): $*"
  exit 77
}

# The disc cases need fuseiso and FUSE to mount an image where the kernel
# has no ISO 9660 driver (scripts/lib/disc.sh); without them the case ends
# as skipped (77).
require_fuse() {
  disc_can_mount || skip "no fuseiso or no FUSE on this machine to mount a disc image"
}

# Mounts the disc image $1 on the folder $2 and waits until its files
# show; unmount_disc undoes it.
mount_disc() {
  disc_mount "$1" "$2" || fail "the disc image $1 is not mounted on $2"
  disc_folder=$2
}

unmount_disc() {
  [ -z "${disc_folder:-}" ] || disc_unmount "$disc_folder"
}

# The disc for both platforms as a user gets it: the demo's files packed
# with the Linux setup program that carries its libraries (build/bundle)
# and the Windows setup.exe (build-win32/; a stand-in of its name where the
# Windows build is not made yet, as before the Windows phase of make test)
# into the image $1/disc.iso, checked by naltep list, and its files laid out
# as the disc shows them in $1/disc.
bundle_disc() {
  mkdir -p "$1/content" "$1/disc" "$1/windows"
  cp "$top"/demo/content/* "$1/content/"
  cp "$build/naltrain-demo" "$1/content/NALTrain.exe"
  local windows=$top/build-win32/setup.exe
  if [ ! -f "$windows" ]; then
    windows=$1/windows/setup.exe
    printf 'MZ' >"$windows"
  fi
  "$build/naltep" pack --iso --setup "$windows" --setup "$build/bundle/setup" "$1/content" \
    "$1/disc.iso" >/dev/null || fail "naltep could not pack the disc"
  "$build/naltep" list "$1/disc.iso" >/dev/null || fail "naltep list refuses the disc"
  bsdtar -xf "$1/disc.iso" -C "$1/disc" || fail "bsdtar could not read the disc"
  for name in NALTEP setup.exe autorun.inf setup autorun.sh qt.conf lib; do
    [ -e "$1/disc/$name" ] || fail "the disc holds no $name"
  done
}

install_by_keyboard() {
  xdriver_keys "Setup ..." Return
  xdriver_keys "Zielverzeichnis..." Return
  xdriver_window "..." >/dev/null
  xdriver_shot "$shots/success.png"
  xdriver_keys "..." Return
}

shared_case() {
  case $1 in
    keyboard)
      start_program "$setup_name"
      xdriver_window "Setup ..." >/dev/null
      xdriver_shot "$shots/setup-window.png"
      install_by_keyboard
      expect_exit_status 0
      expect_installed "$target"
      ;;

    mouse)
      start_program "$setup_name"
      click_button "Setup ..." Starten
      xdriver_window "Zielverzeichnis..." >/dev/null
      xdriver_shot "$shots/target-dialog.png"
      click_button "Zielverzeichnis..." Akzeptieren
      xdriver_window "..." >/dev/null
      click_ok "..."
      expect_exit_status 0
      expect_installed "$target"
      ;;

    missing-package)
      rm "$medium/NALTEP"
      start_program "$setup_name"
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
      start_program "$setup_name"
      xdriver_keys "Setup ..." Return
      xdriver_keys "Zielverzeichnis..." Return
      xdriver_window "Fehler" >/dev/null
      xdriver_shot "$shots/error.png"
      xdriver_keys "Fehler" Escape
      expect_exit_status 0
      if tool verify "$package" "$target" >/dev/null 2>&1; then
        fail "a truncated package installed completely"
      fi
      cmp -s "$target/NALTrain.exe" "$content/NALTrain.exe" || fail "the program file is wrong"
      ;;

    disc)
      # The program started from the disc, the medium a mounted image: in
      # the chooser the drive box goes to d: (Tab three times, Down), which
      # shows the disc's label and the CD picture; Tab on to "Abbrechen"
      # leaves the chooser, and the default target stays.
      start_program "$setup_name"
      xdriver_keys "Setup ..." Return
      xdriver_keys "Zielverzeichnis..." Tab Return # "Ändern"
      xdriver_keys "Verzeichniswahl" Tab Tab Tab Down
      xdriver_shot "$shots/chooser.png"
      xdriver_keys "Verzeichniswahl" Tab Return
      click_button "Zielverzeichnis..." Akzeptieren
      xdriver_window "..." >/dev/null
      xdriver_keys "..." Return
      expect_exit_status 0
      expect_installed "$target"
      ;;

    hostile-target)
      # Someone who may write into the target before the installation
      # plants links there under the names of the output files, each kind
      # of output among them, pointing outside the target: a named file, the
      # program file, a part file, a dangling link, and a hard link. No link
      # is written through: every file outside is byte for byte as before,
      # and nothing new is there. Where the program sees symbolic links as
      # links (links_replaced), it replaces each with its file and the
      # installation ends as always; else it refuses them, those files fail
      # and the error dialog says "I/O-Fehler 103", the rest is installed.
      local outside=$work/outside name
      mkdir -p "$outside" "$target"
      for name in victim program part linked; do
        head -c 1000 /dev/urandom >"$outside/$name"
        cp "$outside/$name" "$work/$name.before"
      done
      ln -s "$outside/victim" "$target/Nal.cfg"
      ln -s "$outside/program" "$target/NALTrain.exe"
      ln -s "$outside/part" "$target/dat3"
      ln -s "$outside/new" "$target/station.2"
      ln "$outside/linked" "$target/phone.1"
      start_program "$setup_name"
      if [ -n "$links_replaced" ]; then
        install_by_keyboard
      else
        xdriver_keys "Setup ..." Return
        xdriver_keys "Zielverzeichnis..." Return
        xdriver_window "Fehler" >/dev/null || fail "no error dialog for the links it refused"
        xdriver_shot "$shots/error.png"
        xdriver_keys "Fehler" Return
      fi
      expect_exit_status 0
      for name in victim program part linked; do
        cmp -s "$outside/$name" "$work/$name.before" ||
          fail "$outside/$name was written through a link in the target"
      done
      [ "$(ls "$outside" | tr '\n' ' ')" = "linked part program victim " ] ||
        fail "the installation left files outside the target: $(ls "$outside")"
      if [ -n "$links_replaced" ]; then
        [ -z "$(find "$target" -type l)" ] || fail "links stayed in the target"
        expect_installed "$target"
      else
        [ "$(find "$target" -type l | wc -l)" = 4 ] || fail "the links were not left alone"
        cmp -s "$target/phone.1" "$content/phone.1" || fail "the hard link was not replaced"
        cmp -s "$target/message.1" "$content/message.1" || fail "message.1 was not installed"
      fi
      ;;

    fifo-package)
      # A FIFO as the package, which no one writes: the error dialog comes
      # at once ("Folgender Fehler trat auf: Dateizugriff verweigert")
      # instead of a window frozen in open(), and nothing is written.
      rm "$medium/NALTEP"
      mkfifo "$medium/NALTEP"
      start_program "$setup_name"
      xdriver_keys "Setup ..." Return
      xdriver_keys "Zielverzeichnis..." Return
      xdriver_window "Fehler" >/dev/null || fail "no error dialog for a FIFO as the package"
      xdriver_shot "$shots/error.png"
      xdriver_keys "Fehler" Return
      expect_exit_status 0
      [ -z "$(ls -A "$target")" ] || fail "files were written without a package"
      ;;

    renamed-setup)
      mv "$medium/$setup_name" "$medium/$renamed"
      start_program "$renamed"
      xdriver_window "Setup ..." >/dev/null
      install_by_keyboard
      expect_exit_status 0
      expect_installed "$target"
      ;;

    *)
      fail "no such case"
      ;;
  esac
}
