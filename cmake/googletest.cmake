# GoogleTest built from Debian's sources (package googletest) with the
# toolchain in use, for a cross build that has no GoogleTest of its own.
# It names its targets as find_package(GTest) does (GTest::gtest, ...).
set(NALTEP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${NALTEP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  # Its own warnings are not ours to fix.
  target_compile_options(${target} PRIVATE -Wno-error)
endforeach()
