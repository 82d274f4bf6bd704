# shellcheck shell=bash
# Drives the setup program in an X server as a person would: shell functions
# for the demo (scripts/demo), the end-to-end tests (tests/e2e), the Windows
# tests' screen (scripts/wine-tests) and the start-up figures under Wine
# (bench/wine_startup.sh).
#
# Needs: Xvfb, xdotool, ImageMagick's import.

XDRIVER_TIMEOUT=${XDRIVER_TIMEOUT:-20}
# The screen (XDRIVER_SCREEN, WIDTHxHEIGHT), the pixel density the setup
# program is started with (XDRIVER_DPI), and a window manager on the display
# (XDRIVER_WM=openbox) or none.
XDRIVER_SCREEN=${XDRIVER_SCREEN:-1024x768}
XDRIVER_DPI=${XDRIVER_DPI:-120}
XDRIVER_WM=${XDRIVER_WM:-}

# Starts a private X server of $XDRIVER_SCREEN and points DISPLAY at it;
# with XDRIVER_WM, starts that window manager and waits until it manages
# the screen.
xdriver_start_x() {
  local fifo display
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  XDRIVER_XVFB_LOG=$(mktemp)
  # -noreset: the server does not reset when its last client goes (the
  # check below, or a program that ended), which would refuse a program
  # that connects in that moment.
  Xvfb -displayfd 3 -screen 0 "${XDRIVER_SCREEN}x24" -nolisten tcp -noreset 3>"$fifo" \
    >"$XDRIVER_XVFB_LOG" 2>&1 &
  XDRIVER_XVFB_PID=$!
  read -r display <"$fifo"
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "the X server did not start" >&2
    return 1
  fi
  export DISPLAY=":$display"
  # Nothing starts on the display before the server there answers.
  if ! xdpyinfo >/dev/null 2>&1; then
    echo "no X server answers on $DISPLAY" >&2
    return 1
  fi
  [ -z "$XDRIVER_WM" ] || xdriver_start_wm
}

# Says whether our X server is still running, and what it printed (after a
# failure).
xdriver_x_state() {
  if [ -n "${XDRIVER_XVFB_PID:-}" ] && ! kill -0 "$XDRIVER_XVFB_PID" 2>/dev/null; then
    echo "the X server on $DISPLAY (pid $XDRIVER_XVFB_PID) had ended"
  fi
  if [ -s "${XDRIVER_XVFB_LOG:-}" ]; then
    echo "--- what the X server printed:"
    tail -n 20 "$XDRIVER_XVFB_LOG"
  fi
}

# Stops a setup program that is still running, then the X server, and waits
# until both have gone, so that the display is free when this returns.
xdriver_stop_x() {
  if [ -n "${XDRIVER_SETUP_PID:-}" ]; then
    pkill -P "$XDRIVER_SETUP_PID" 2>/dev/null || true
    wait "$XDRIVER_SETUP_PID" 2>/dev/null || true
  fi
  if [ -n "${XDRIVER_WM_PID:-}" ]; then
    xdriver_kill_tree "$XDRIVER_WM_PID"
    wait "$XDRIVER_WM_PID" 2>/dev/null || true
  fi
  if [ -n "${XDRIVER_XVFB_PID:-}" ]; then
    kill "$XDRIVER_XVFB_PID" 2>/dev/null || true
    wait "$XDRIVER_XVFB_PID" 2>/dev/null || true
  fi
  rm -f "${XDRIVER_STATUS_FILE:-}" "${XDRIVER_OUTPUT_FILE:-}" "${XDRIVER_XVFB_LOG:-}"
  XDRIVER_SETUP_PID=
  XDRIVER_WM_PID=
  XDRIVER_XVFB_PID=
}

# Ends a process and every process it started, the last started first.
xdriver_kill_tree() {
  local child
  for child in $(pgrep -P "$1"); do xdriver_kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

# Starts a setup program in the background at $XDRIVER_DPI pixels per inch,
# with the arguments that follow; its exit status lands in
# $XDRIVER_STATUS_FILE, what it prints in $XDRIVER_OUTPUT_FILE.
xdriver_start_setup() {
  local program=$1
  shift
  XDRIVER_STATUS_FILE=$(mktemp)
  XDRIVER_OUTPUT_FILE=$(mktemp)
  # The status is kept also where the caller runs under set -e.
  (
    status=0
    QT_FONT_DPI=$XDRIVER_DPI "$program" "$@" >"$XDRIVER_OUTPUT_FILE" 2>&1 || status=$?
    echo "$status" >"$XDRIVER_STATUS_FILE"
  ) &
  XDRIVER_SETUP_PID=$!
}

# After a walk failed (in its exit trap): names the step it failed at
# (xdriver_step), says how the X server fared, saves the screen as it is
# as the PNG $1 and prints what the setup program printed.
xdriver_failure() {
  [ -z "${XDRIVER_STEP:-}" ] || echo "failed at the step: $XDRIVER_STEP" >&2
  xdriver_x_state >&2
  import -window root "$1" 2>/dev/null && echo "the screen at the failure: $1" >&2
  xdriver_setup_output >&2
}

# Names the step a walk is at, for xdriver_failure.
xdriver_step() {
  XDRIVER_STEP=$1
}

# Prints what the setup program printed, if anything (after a failure).
xdriver_setup_output() {
  if [ -s "${XDRIVER_OUTPUT_FILE:-}" ]; then
    echo "--- what the setup program printed:"
    tail -n 60 "$XDRIVER_OUTPUT_FILE"
  fi
}

# Waits until the setup program has ended and prints its exit status.
xdriver_wait_exit() {
  local waited=0
  while kill -0 "$XDRIVER_SETUP_PID" 2>/dev/null; do
    if [ "$waited" -ge $((XDRIVER_TIMEOUT * 10)) ]; then
      echo "timeout"
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  cat "$XDRIVER_STATUS_FILE"
}

# Prints the id of the visible window whose title is exactly $1, if there
# is one now.
xdriver_window_now() {
  local pattern id
  pattern="^$(printf '%s' "$1" | sed 's/[].[\\^$*+?(){}|]/\\&/g')\$"
  id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | tail -n 1 || true)
  [ -n "$id" ] && echo "$id"
}

# Prints the id of the visible window whose title is exactly $1, waiting
# for it to appear.
xdriver_window() {
  local title=$1 waited=0
  while :; do
    if xdriver_window_now "$title"; then
      return 0
    fi
    if [ "$waited" -ge $((XDRIVER_TIMEOUT * 10)) ]; then
      echo "no window \"$title\"" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Gives the window titled $1 the keyboard focus and types keys into it.
xdriver_keys() {
  local id
  id=$(xdriver_window "$1") || return 1
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.2
  xdotool key --delay 80 "$@"
  sleep 0.3
}

# Clicks at a point of the screen, once or twice.
xdriver_click() {
  xdotool mousemove "$1" "$2" sleep 0.1 click --repeat "${3:-1}" --delay 120 1
  sleep 0.4
}

# Clicks at a point given relative to the window titled $1.
xdriver_click_in() {
  local id x y
  id=$(xdriver_window "$1") || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$((X + $2))
  y=$((Y + $3))
  xdriver_click "$x" "$y" "${4:-1}"
}

# Clicks the one button of a message window: centred, near its bottom.
xdriver_click_ok() {
  local id
  id=$(xdriver_window "$1") || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdriver_click $((X + WIDTH / 2)) $((Y + HEIGHT - 25))
}

# Waits until no visible window is titled exactly $1 any more.
xdriver_window_gone() {
  local waited=0
  while xdriver_window_now "$1" >/dev/null; do
    if [ "$waited" -ge $((XDRIVER_TIMEOUT * 10)) ]; then
      echo "the window \"$1\" stayed" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Saves the whole screen as a PNG.
xdriver_shot() {
  sleep 0.3
  import -window root "$1"
}

# Prints the outer bounds of a window, its frame included, as the window
# manager has framed it: "LEFT TOP WIDTH HEIGHT".
xdriver_frame() {
  local x y width height left=0 right=0 top=0 bottom=0 extents
  eval "$(xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { print "x=" $4 }
    /Absolute upper-left Y:/ { print "y=" $4 }
    /^ *Width:/ { print "width=" $2 }
    /^ *Height:/ { print "height=" $2 }')"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ',')
  if [ -n "$extents" ]; then read -r left right top bottom <<<"$extents"; fi
  echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}

# Prints the ids of the managed windows from the bottom of the stack to its
# top, one a line, in decimal as xdotool prints them.
xdriver_stacking() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# *//p' | tr -d ','); do
    printf '%d\n' "$id"
  done
}

# Whether the window is mapped and can be seen (not minimised).
xdriver_viewable() {
  xwininfo -id "$1" | grep -q "Map State: IsViewable"
}

# Starts a window manager ($XDRIVER_WM, else openbox) on our X server and
# waits until it manages the screen; it goes with the server. Under Wine it
# is needed: without one, every window that closes
# stalls about two seconds and keys go to the window under the pointer.
xdriver_start_wm() {
  local waited=0
  local wm=${XDRIVER_WM:-openbox}
  # No session manager to talk to; xfwm4 without its compositor, which
  # Xvfb's missing extensions would only warn about. xfwm4 reads its
  # settings from Xfconf, a service on the session bus, and does not start
  # without one: it gets a bus of its own, which ends with it.
  # KDE's and GNOME's window managers want a session bus as well.
  case $wm in
    xfwm4) dbus-run-session -- xfwm4 --sm-client-disable --compositor=off ;;
    kwin_x11) dbus-run-session -- kwin_x11 --replace ;;
    mutter) dbus-run-session -- mutter --x11 --replace --sm-disable ;;
    icewm) icewm ;;
    *) "$wm" --sm-disable ;;
  esac >>"$XDRIVER_XVFB_LOG" 2>&1 &
  XDRIVER_WM_PID=$!
  # The window manager marks the screen as managed once it runs.
  while [[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" != *"window id"* ]]; do
    if ! kill -0 "$XDRIVER_WM_PID" 2>/dev/null || [ "$waited" -ge $((XDRIVER_TIMEOUT * 10)) ]; then
      echo "the window manager did not start" >&2
      tail -n 5 "$XDRIVER_XVFB_LOG" >&2
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
}
