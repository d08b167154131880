#!/usr/bin/env bash
# Builds the release program and writes its Debian package under build/package,
# printing the package's path. The package holds what `cmake --install` puts
# in place; its dependencies come from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target vantrel
out="$(pwd)/build/package"
mkdir -p "$out"
(cd build/release && cpack -G DEB -B "$out" >/dev/null)
deb="$(ls -t "$out"/vantrel_*.deb | head -n 1)"
echo "$deb"
