#!/usr/bin/env bash
# Builds the release programs (the window's and the console program) and writes
# their Debian package under build/package, printing the package's path. The package holds what `cmake --install` puts
# in place; its dependencies come from dpkg-shlibdeps. The packaged program has
# no built-in forum (VANTREL_FORUM_BASE empty): it asks for the forum's address
# at first start. So it is built in a folder of its own, build/package-release,
# and build/release keeps the practice forum as its first-start forum.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="build/package-release"
cmake --preset release -B "$build" -DVANTREL_FORUM_BASE= >/dev/null
cmake --build "$build" -j"$(nproc)" --target vantrel vantrel-cli
out="$(pwd)/build/package"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$(ls -t "$out"/vantrel_*.deb | head -n 1)"
echo "$deb"
