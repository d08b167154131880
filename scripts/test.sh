#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset testing
cmake --build --preset testing -j"$(nproc)"
source scripts/env.sh
status=0
ctest --preset testing "$@" || status=$?
shot=build/testing/vantrel-window.png
[ -f "$shot" ] && echo "A picture of the window after start-up: $(pwd)/$shot"
exit $status
