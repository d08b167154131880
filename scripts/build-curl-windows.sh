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

if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
build_dir="$(cd "$1" && pwd)"
prefix="$build_dir/curl-windows"
stamp="$prefix/built-from"

if [ -f "$stamp" ] && [ -f "$prefix/lib/libcurl.a" ]; then
  echo "libcurl for Windows: already built from $(cat "$stamp") in $prefix"
  exit 0
fi

start=$(date +%s)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# A deb-src line for this machine's suite, only when no source line exists yet.
has_deb_src() {
  grep -rqsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
  grep -rqsiE '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/*.sources && return 0
  return 1
}
if ! has_deb_src; then
  . /etc/os-release
  suite="${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}"
  uri="$(grep -hsiE '^[[:space:]]*URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n1)"
  uri="${uri:-http://deb.debian.org/debian}"
  echo "Adding a deb-src line for $suite ($uri)"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suite" "$suite" | $SUDO tee /etc/apt/sources.list.d/vantrel-deb-src.sources >/dev/null
  $SUDO apt-get update -q
fi

# The source, unpacked with Debian's patches applied.
src_parent="$build_dir/curl-source"
mkdir -p "$src_parent"
src="$(find "$src_parent" -mindepth 1 -maxdepth 1 -type d -name 'curl-*' | head -n1)"
if [ -z "$src" ]; then
  (cd "$src_parent" && apt-get source -q curl)
  src="$(find "$src_parent" -mindepth 1 -maxdepth 1 -type d -name 'curl-*' | head -n1)"
fi
[ -n "$src" ] || { echo "apt-get source curl gave no source folder" >&2; exit 1; }
fetched=$(date +%s)
echo "curl source: $src ($((fetched - start)) s)"

rm -rf "$build_dir/curl-build" "$prefix"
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
basename "$src" >"$stamp"
end=$(date +%s)
echo "libcurl for Windows: built from $(basename "$src") into $prefix in $((end - start)) s (source $((fetched - start)) s, build $((end - fetched)) s)"
