# VANTREL_WINDOWS_CORE: only the Qt-free core, built for Windows with the
# mingw-w64 toolchain (cmake/mingw-w64.cmake) and tested under Wine.
# googletest is built from Debian's source (package googletest); libcurl
# and SQLite from scripts/build-curl-windows.sh and build-sqlite-windows.sh,
# found in the build folder.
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

# libcurl for Windows, as scripts/build-curl-windows.sh installs it. The
# toolchain finds packages only below its roots, so its folder is made one.
set(VANTREL_CURL_WINDOWS ${PROJECT_BINARY_DIR}/curl-windows CACHE PATH "libcurl for Windows (scripts/build-curl-windows.sh)")
list(APPEND CMAKE_FIND_ROOT_PATH ${VANTREL_CURL_WINDOWS})
find_package(CURL CONFIG)
if(NOT CURL_FOUND)
  message(FATAL_ERROR "No libcurl for Windows in ${VANTREL_CURL_WINDOWS}: "
                      "run scripts/build-curl-windows.sh ${PROJECT_BINARY_DIR} first")
endif()

# SQLite for Windows, as scripts/build-sqlite-windows.sh installs it, found
# the same way (CMake's FindSQLite3: the target SQLite::SQLite3, as on Linux).
set(VANTREL_SQLITE_WINDOWS ${PROJECT_BINARY_DIR}/sqlite-windows CACHE PATH "SQLite for Windows (scripts/build-sqlite-windows.sh)")
list(APPEND CMAKE_FIND_ROOT_PATH ${VANTREL_SQLITE_WINDOWS})
find_package(SQLite3)
if(NOT SQLite3_FOUND)
  message(FATAL_ERROR "No SQLite for Windows in ${VANTREL_SQLITE_WINDOWS}: "
                      "run scripts/build-sqlite-windows.sh ${PROJECT_BINARY_DIR} first")
endif()

# The core's own folders, as on Linux: the network layer (code pages through
# the platform layer, libcurl with Schannel, SQLite), the forum's operations,
# the bot and the window's Qt-free files. No window: Qt is not built here.
set(VANTREL_BUILD_UI OFF)
add_subdirectory(src)

if(VANTREL_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
