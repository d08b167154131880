# VANTREL_WINDOWS_CORE: only the Qt-free core, built for Windows with the
# mingw-w64 toolchain (cmake/mingw-w64.cmake) and tested under Wine.
# googletest is built from Debian's source (package googletest); libcurl
# from scripts/build-curl-windows.sh, found through CMAKE_PREFIX_PATH.
if(NOT WIN32)
  message(FATAL_ERROR "VANTREL_WINDOWS_CORE builds for Windows: configure with "
                      "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake (preset windows-core)")
endif()

find_package(Threads REQUIRED)

set(VANTREL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest's source (Debian package googletest)")
if(NOT EXISTS ${VANTREL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No googletest source in ${VANTREL_GOOGLETEST_SOURCE}: install Debian's googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VANTREL_GOOGLETEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

add_subdirectory(src/platform)

if(VANTREL_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
