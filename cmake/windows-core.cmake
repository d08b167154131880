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

# libcurl for Windows, as scripts/build-curl-windows.sh installs it. The
# toolchain finds packages only below its roots, so its folder is made one.
set(VANTREL_CURL_WINDOWS ${PROJECT_BINARY_DIR}/curl-windows CACHE PATH "libcurl for Windows (scripts/build-curl-windows.sh)")
list(APPEND CMAKE_FIND_ROOT_PATH ${VANTREL_CURL_WINDOWS})
find_package(CURL CONFIG)
if(NOT CURL_FOUND)
  message(FATAL_ERROR "No libcurl for Windows in ${VANTREL_CURL_WINDOWS}: "
                      "run scripts/build-curl-windows.sh ${PROJECT_BINARY_DIR} first")
endif()

# The parts of the network layer that build for Windows as they are: the HTTP
# client over libcurl with Schannel, the cookie store, address splitting and
# the write loop. Compiled only (not linked: url.cpp calls text.cpp, which
# still converts through ICU), so that they stay buildable for Windows.
# text.cpp (ICU) and browser_cookies.cpp (SQLite, stat) wait for the platform
# seam.
add_library(vantrel_net_windows_check OBJECT
  ${PROJECT_SOURCE_DIR}/src/net/url.cpp
  ${PROJECT_SOURCE_DIR}/src/net/http.cpp
  ${PROJECT_SOURCE_DIR}/src/net/cookie_store.cpp
  ${PROJECT_SOURCE_DIR}/src/net/file_bytes.cpp)
target_include_directories(vantrel_net_windows_check PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vantrel_net_windows_check PRIVATE vantrel_options CURL::libcurl Threads::Threads)

if(VANTREL_BUILD_TESTS)
  enable_testing()
  add_subdirectory(tests/windows)
endif()
