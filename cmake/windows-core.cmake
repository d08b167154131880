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

# The network layer for Windows: text routines and code pages (through the
# platform layer), address splitting, the HTTP client over libcurl with
# Schannel, the cookie store and the reader of the browser's kept cookies
# (SQLite): all of it, as on Linux.
add_library(vantrel_net STATIC
  ${PROJECT_SOURCE_DIR}/src/net/text.cpp
  ${PROJECT_SOURCE_DIR}/src/net/url.cpp
  ${PROJECT_SOURCE_DIR}/src/net/http.cpp
  ${PROJECT_SOURCE_DIR}/src/net/cookie_store.cpp
  ${PROJECT_SOURCE_DIR}/src/net/browser_cookies.cpp)
target_include_directories(vantrel_net PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vantrel_net PUBLIC vantrel_options Threads::Threads PRIVATE vantrel_platform CURL::libcurl SQLite::SQLite3 ws2_32)

# The forum's operations and the bot's run, as on Linux.
add_library(vantrel_forum STATIC
  ${PROJECT_SOURCE_DIR}/src/forum/answer.cpp
  ${PROJECT_SOURCE_DIR}/src/forum/charset.cpp
  ${PROJECT_SOURCE_DIR}/src/forum/thread_address.cpp
  ${PROJECT_SOURCE_DIR}/src/forum/reply.cpp
  ${PROJECT_SOURCE_DIR}/src/forum/operations.cpp)
target_link_libraries(vantrel_forum PUBLIC vantrel_net)
add_library(vantrel_bot STATIC
  ${PROJECT_SOURCE_DIR}/src/bot/bot.cpp
  ${PROJECT_SOURCE_DIR}/src/bot/reply_record.cpp
  ${PROJECT_SOURCE_DIR}/src/bot/clock.cpp
  ${PROJECT_SOURCE_DIR}/src/bot/workers.cpp)
target_link_libraries(vantrel_bot PUBLIC vantrel_forum PRIVATE vantrel_platform)

# The window's files that need no Qt: the day's log, the list files, the
# built-in list and reply texts.
add_library(vantrel_files STATIC
  ${PROJECT_SOURCE_DIR}/src/ui/files/activity_log.cpp
  ${PROJECT_SOURCE_DIR}/src/ui/files/thread_list.cpp
  ${PROJECT_SOURCE_DIR}/src/ui/files/list_file.cpp
  ${PROJECT_SOURCE_DIR}/src/ui/files/default_replies.cpp)
include(${PROJECT_SOURCE_DIR}/cmake/embed.cmake)
vantrel_embed(vantrel_files ${PROJECT_SOURCE_DIR}/resources/default_replies.txt vantrel_default_replies)
target_link_libraries(vantrel_files PUBLIC vantrel_net PRIVATE vantrel_platform)

if(VANTREL_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
