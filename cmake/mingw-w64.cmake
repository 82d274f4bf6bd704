# What both mingw-w64 toolchain files share; they set NALTEP_MINGW_TRIPLE
# and CMAKE_SYSTEM_PROCESSOR first. The -posix compilers: their C++ library
# has std::thread and std::mutex, which GoogleTest needs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${NALTEP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NALTEP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${NALTEP_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NALTEP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its C and C++ runtime and the threads library, so
# that it needs no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the test programs under Wine (scripts/wine-tests sets it up).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
