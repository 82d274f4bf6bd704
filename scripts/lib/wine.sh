# A Wine of our own for running Windows programs: shell functions for
# scripts/wine-tests and the end-to-end tests under Wine (tests/e2e).
#
# The programs are 32-bit; a kernel without 32-bit support cannot start
# 32-bit Wine, and there the 64-bit build of the same sources runs under
# wine64 (wine_choose says which).

# Sets NALTEP_WINE (the loader), WINE_BUILD (the build folder) and
# WINE_TOOLCHAIN (its CMake toolchain file) for this machine.
wine_choose() {
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    NALTEP_WINE=wine
    WINE_BUILD=build-win32
    WINE_TOOLCHAIN=cmake/mingw-w64-i686.cmake
  else
    NALTEP_WINE=/usr/lib/wine/wine64
    WINE_BUILD=build-win64
    WINE_TOOLCHAIN=cmake/mingw-w64-x86_64.cmake
  fi
  export NALTEP_WINE
}

# Makes a prefix of its own in a temporary folder and starts one server
# for it that keeps running until wine_stop: quiet, no debugger taking over
# a crashing program (with one, it would end with status 0), and the screen
# at 120 pixels per inch, the density the stored forms were made for.
# Arguments LETTER=HOSTDIR add drives (dosdevices symlinks) before the
# server that the programs use starts.
wine_start() {
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/naltep-wine-XXXXXX")
  export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$NALTEP_WINE" cmd /c exit 2>/dev/null
  "$NALTEP_WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null
  "$NALTEP_WINE" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /f >/dev/null
  "$NALTEP_WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 120 /f \
    >/dev/null
  "$NALTEP_WINE" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d 120 /f >/dev/null
  local drive
  for drive in "$@"; do
    ln -s "${drive#*=}" "$WINEPREFIX/dosdevices/$(printf '%s' "${drive%%=*}" | tr A-Z a-z):"
  done
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  # The settings and drives are read by a new server.
  wineserver -p
  "$NALTEP_WINE" cmd /c exit 2>/dev/null
}

# Ends every program of the prefix and its server, and removes the prefix.
wine_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
}
