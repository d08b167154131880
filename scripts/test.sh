#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test; then the same
# tests again under the sanitizers: ThreadSanitizer over the core, with the
# bot's stress run on real threads (build/tsan), and AddressSanitizer with
# UBSan over the whole program, the window included (build/sanitize-ui); and
# last the Qt-free core built for Windows with mingw-w64 and its tests run
# under Wine (build/windows-core). Arguments go to every ctest run on Linux.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset testing
cmake --build --preset testing -j"$(nproc)"
source scripts/env.sh
status=0
ctest --preset testing "$@" || status=$?
for kind in tsan asan; do
  echo "== the tests under the sanitizers: $kind"
  scripts/sanitize.sh "$kind" "$@" || status=$?
done
echo "== the core for Windows, under Wine"
scripts/test-windows-core.sh || status=$?
shot=build/testing/vantrel-window.png
[ -f "$shot" ] && echo "A picture of the window after start-up: $(pwd)/$shot"
exit $status
