#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# The one list of packages lives here; both README commands call this script.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev libasan8 libubsan1 libtsan2
  qt6-base-dev qt6-webengine-dev qt6-declarative-dev qt6-tools-dev-tools libqt6svg6
  libcurl4-openssl-dev libicu-dev libsqlite3-dev libcpp-httplib-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool trayer fonts-wqy-microhei imagemagick x11-utils libxcb1-dev
  dpkg-dev desktop-file-utils appstream
  socat libnss3-tools python3-yaml python3-requests openssl
  g++-mingw-w64-x86-64-posix wine64 googletest tcl
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
