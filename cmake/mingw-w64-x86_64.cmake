# Debian's mingw-w64 cross compilers for 64-bit Windows: the same program
# as cmake/mingw-w64-i686.cmake, for running the Windows tests under a Wine
# that cannot start 32-bit programs (a kernel without 32-bit support).
set(NALTEP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
