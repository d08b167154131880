#!/usr/bin/env bash
# Builds a static libcurl for 64-bit Windows from Debian's curl source:
#   scripts/build-curl-windows.sh BUILD_DIR
# HTTP and HTTPS only, TLS through Schannel (the system's own), no OpenSSL,
# IDN library, zlib or LDAP. The source is fetched with `apt-get source` into
# BUILD_DIR/curl-source (a deb-src line for this machine's Debian suite is
# added when there is none), and libcurl is installed into BUILD_DIR/curl-windows,
# which a CMake build finds with CMAKE_PREFIX_PATH. A second call finds it there
# and does nothing.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/windows-library.sh
. "$root/scripts/windows-library.sh"
library_begin curl curl libcurl.a "libcurl for Windows" "$@"

rm -rf "$build_dir/curl-build"
cmake -S "$src" -B "$build_dir/curl-build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF \
  -DBUILD_CURL_EXE=OFF \
  -DBUILD_TESTING=OFF \
  -DHTTP_ONLY=ON \
  -DCURL_USE_SCHANNEL=ON \
  -DCURL_USE_OPENSSL=OFF \
  -DCURL_USE_LIBSSH2=OFF \
  -DCURL_ZLIB=OFF \
  -DCURL_BROTLI=OFF \
  -DCURL_ZSTD=OFF \
  -DUSE_NGHTTP2=OFF \
  -DUSE_LIBIDN2=OFF \
  -DUSE_WIN32_IDN=OFF \
  -DCURL_DISABLE_LDAP=ON \
  -DCURL_DISABLE_LDAPS=ON \
  -DCURL_CA_BUNDLE=none \
  -DCURL_CA_PATH=none \
  -DENABLE_MANUAL=OFF
cmake --build "$build_dir/curl-build" -j "${VANTREL_JOBS:-2}"
cmake --install "$build_dir/curl-build" >/dev/null
library_end
