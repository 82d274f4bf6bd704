# shellcheck shell=bash
# A Wine of our own for running Windows programs: shell functions for
# scripts/wine32, scripts/wine-tests, the end-to-end tests under Wine
# (tests/e2e), the start-up benchmark (bench) and the demo (scripts/demo).
#
# The programs we ship are 32-bit (build-win32). scripts/wine32 runs them
# on every machine: natively where the kernel runs 32-bit code, else through
# qemu-user (wine32_setup). Under that emulation GoogleTest's programs can
# crash or hang (a structured exception in a process with several threads),
# so there the unit tests run as the 64-bit build of the same sources under
# wine64 (wine_choose), and only the shipped programs run emulated.

WINE_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Runs a 32-bit Windows program as wine does (scripts/wine32).
WINE32=$WINE_TOP/scripts/wine32
# The 64-bit Wine: the unit tests where 32-bit code is emulated, and the
# demo's 64-bit NALTrain.exe.
WINE64=/usr/lib/wine/wine64
# What wine32 builds for itself: the preloaded library, and a tiny PE32
# that wine_choose starts.
WINE32_DIR=$WINE_TOP/build-win32/wine32
# The binfmt_misc handler that wine32 registers for i386 ELF files.
WINE32_BINFMT=/proc/sys/fs/binfmt_misc
WINE32_HANDLER=naltep-i386
# Seconds that one Wine housekeeping step (making the prefix, a setting,
# the probe) may take, emulated as well, before it counts as hung.
WINE_TIMEOUT=${WINE_TIMEOUT:-120}

# Whether binfmt_misc hands i386 ELF files to a handler (ours or one that
# was there before): then 32-bit code is emulated.
wine32_handled() {
  local entry
  for entry in "$WINE32_BINFMT"/*; do
    [ -f "$entry" ] || continue
    if grep -qx enabled "$entry" 2>/dev/null &&
      grep -qx 'magic 7f454c4601010100000000000000000002000300' "$entry" 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

# Mounts binfmt_misc where it is missing and registers qemu-user for i386
# ELF files (the interpreter opened now: flag F).
wine32_register() {
  if [ ! -x /usr/bin/qemu-i386-static ]; then
    "$WINE_TOP/scripts/install-deps" >&2 || return 1
  fi
  if ! mountpoint -q "$WINE32_BINFMT" &&
    ! mount -t binfmt_misc binfmt_misc "$WINE32_BINFMT" 2>/dev/null; then
    echo "wine32: cannot mount binfmt_misc at $WINE32_BINFMT to run 32-bit code through" \
      "qemu-user (that needs root)" >&2
    return 1
  fi
  # The i386 ELF header: class 32-bit, little-endian, an executable or a
  # shared object, machine 3.
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  if ! printf '%s' ":$WINE32_HANDLER:M::$magic:$mask:/usr/bin/qemu-i386-static:F" \
    2>/dev/null >"$WINE32_BINFMT/register" && ! wine32_handled; then
    echo "wine32: cannot register qemu-user for 32-bit programs in $WINE32_BINFMT" \
      "(that needs root)" >&2
    return 1
  fi
}

# Builds the preloaded library (scripts/lib/noreplace.c) and its empty
# 64-bit twin, so that LD_PRELOAD with the dynamic loader's $LIB suits
# the 32-bit and the 64-bit processes of Wine alike.
wine32_build_preload() {
  local source=$WINE_TOP/scripts/lib/noreplace.c
  local lib32=$WINE32_DIR/lib/i386-linux-gnu/noreplace.so
  local lib64=$WINE32_DIR/lib/x86_64-linux-gnu/noreplace.so
  [ "$lib32" -nt "$source" ] && [ -f "$lib64" ] && return 0
  mkdir -p "$(dirname "$lib32")" "$(dirname "$lib64")"
  gcc -m32 -O2 -Wall -Wextra -Werror -fPIC -shared -nostdlib -o "$lib32.new" "$source" &&
    gcc -O2 -fPIC -shared -nostdlib -x c /dev/null -o "$lib64.new" &&
    mv "$lib32.new" "$lib32" && mv "$lib64.new" "$lib64"
}

# Whether 32-bit code runs natively: 32-bit Wine's loader starts, and no
# handler stands in between. NALTEP_WINE32_QEMU=1 says no, so that qemu-user
# can be tried on a machine that runs 32-bit code itself.
wine32_native() {
  [ -z "${NALTEP_WINE32_QEMU:-}" ] && ! wine32_handled &&
    /usr/lib/wine/wine --version >/dev/null 2>&1
}

# Decides how 32-bit code runs here and prepares that way: sets WINE32_WAY
# (native or qemu), and for qemu exports the preload.
# shellcheck disable=SC2034 # WINE32_WAY is for the script that sources this
wine32_setup() {
  if wine32_native; then
    WINE32_WAY=native
    return 0
  fi
  WINE32_WAY=qemu
  wine32_handled || wine32_register || return 1
  if ! wine32_build_preload; then
    echo "wine32: cannot build the preloaded library from scripts/lib/noreplace.c" >&2
    return 1
  fi
  export LD_PRELOAD="$WINE32_DIR/\$LIB/noreplace.so${LD_PRELOAD:+ $LD_PRELOAD}"
  if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "wine32: 32-bit Wine does not start through qemu-user" >&2
    return 1
  fi
}

# What wine32 may change on the machine: whether binfmt_misc is mounted and
# whether our handler is registered.
wine32_machine() {
  local state=
  mountpoint -q "$WINE32_BINFMT" && state=mounted
  [ -e "$WINE32_BINFMT/$WINE32_HANDLER" ] && state="$state registered"
  echo "$state"
}

# wine32_remember at the start of a test run and wine32_restore at its end
# remove the handler and the mount that wine32 added in between, so that
# the machine is left as it was found.
wine32_remember() {
  WINE32_FOUND=$(wine32_machine)
}

wine32_restore() {
  local now
  now=$(wine32_machine)
  if [[ "$now" == *registered* && "$WINE32_FOUND" != *registered* ]]; then
    echo -1 >"$WINE32_BINFMT/$WINE32_HANDLER" &&
      echo "wine32: removed the binfmt_misc handler $WINE32_HANDLER it registered"
  fi
  if [[ "$now" == *mounted* && "$WINE32_FOUND" != *mounted* ]]; then
    umount "$WINE32_BINFMT" && echo "wine32: unmounted the binfmt_misc it mounted"
  fi
}

# Chooses the build for the unit tests, in the prefix that wine_start made:
# build-win32 under wine32 where the kernel runs 32-bit code natively and a
# tiny PE32 ends there with its own exit status, else build-win64 under
# wine64. Sets WINE_BUILD, WINE_TOOLCHAIN and NALTEP_WINE (for that build)
# and says why where it takes the 64-bit one.
# shellcheck disable=SC2034 # WINE_BUILD and WINE_TOOLCHAIN are for the caller
wine_choose() {
  local status=
  if wine32_native; then
    mkdir -p "$WINE32_DIR"
    printf 'int main(void) { return 42; }\n' |
      i686-w64-mingw32-gcc -x c -o "$WINE32_DIR/probe.exe" -
    status=0
    (cd "$WINE32_DIR" && timeout "$WINE_TIMEOUT" "$WINE32" ./probe.exe 2>/dev/null) || status=$?
  fi
  if [ "$status" = 42 ]; then
    NALTEP_WINE=$WINE32
    WINE_BUILD=build-win32
    WINE_TOOLCHAIN=cmake/mingw-w64-i686.cmake
  else
    NALTEP_WINE=$WINE64
    WINE_BUILD=build-win64
    WINE_TOOLCHAIN=cmake/mingw-w64-x86_64.cmake
    if [ -n "$status" ]; then
      echo "wine: a 32-bit program did not run natively under Wine (exit status $status);" \
        "the unit tests run as the 64-bit build under wine64"
    else
      echo "wine: 32-bit code does not run natively here, and emulated the unit tests can" \
        "crash or hang; they run as the 64-bit build under wine64"
    fi
  fi
  export NALTEP_WINE
}

# Sets NALTEP_WINE for the programs of a Windows build folder: scripts/wine32
# for a 32-bit build, wine64 for an x86-64 one. A build configured with a
# toolchain file (make windows) names that file in its cache, one given its
# compiler names the compiler.
wine_for_build() {
  NALTEP_WINE=$WINE64
  if grep -Eq '^CMAKE_(TOOLCHAIN_FILE|CXX_COMPILER):.*i686' "$1/CMakeCache.txt"; then
    NALTEP_WINE=$WINE32
  fi
  export NALTEP_WINE
}

# Makes a prefix of its own in a temporary folder and starts one server
# for it that keeps running until wine_stop: quiet, no debugger taking over
# a crashing program (with one, it would end with status 0), and the screen
# at 120 pixels per inch, the density the stored forms were made for.
# Arguments LETTER=HOSTDIR add drives (dosdevices symlinks) before the
# server that the programs use starts. The prefix is made by
# $NALTEP_WINE, else by wine32 where 32-bit code runs natively and by
# wine64 where it does not.
wine_start() {
  local wine=${NALTEP_WINE:-} drive
  if [ -z "$wine" ]; then
    wine=$WINE64
    if wine32_native; then wine=$WINE32; fi
  fi
  # wine32 says once which way it runs 32-bit code, here, and not again for
  # every program of the run.
  if [ "$wine" = "$WINE32" ] && [ -z "${NALTEP_WINE32_SAID:-}" ]; then
    timeout "$WINE_TIMEOUT" "$wine" --version 2>&1 >/dev/null | grep '^wine32:' >&2 || true
    export NALTEP_WINE32_SAID=1
  fi
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/naltep-wine-XXXXXX")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine_step "$wine" cmd /c exit || return 1
  wine_step "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD \
    /d 0 /f || return 1
  wine_step "$wine" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /f || return 1
  wine_step "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f ||
    return 1
  wine_step "$wine" reg add \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d 120 /f || return 1
  for drive in "$@"; do
    ln -s "${drive#*=}" "$WINEPREFIX/dosdevices/$(printf '%s' "${drive%%=*}" | tr A-Z a-z):"
  done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # The settings and drives are read by a new server.
  wineserver -p
  wine_step "$wine" cmd /c exit
}

# Runs one step of setting Wine up within WINE_TIMEOUT seconds; where it
# fails or hangs, says which and what it printed.
wine_step() {
  local log status=0
  log=$(mktemp)
  timeout "$WINE_TIMEOUT" "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 124 ]; then
    echo "wine: $* did not end within $WINE_TIMEOUT s:" >&2
  elif [ "$status" -ne 0 ]; then
    echo "wine: $* failed with exit status $status:" >&2
  fi
  [ "$status" -eq 0 ] || cat "$log" >&2
  rm -f "$log"
  return "$status"
}

# Ends every program of the prefix and its server, and removes the prefix.
wine_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}
