# Debian's mingw-w64 cross compilers for 32-bit Windows, the platform the
# setup program is made for (make windows).
set(NALTEP_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
