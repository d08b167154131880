#!/usr/bin/env bash
# Builds the Qt-free core for Windows on this machine and runs its tests under
# Wine: packages, libcurl and SQLite for Windows (each built once), the Wine
# prefix (made once), then configure, build and test with the preset
# windows-core. Prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows-core
timings=()

stage() {
  local name=$1
  shift
  echo "== $name: $*"
  local start status=0
  start=$(date +%s%N)
  "$@" || status=$?
  local ms=$((($(date +%s%N) - start) / 1000000))
  timings+=("$(printf '%-12s %4d.%01d s%s' "$name" $((ms / 1000)) $((ms % 1000 / 100)) \
    "$([ $status -eq 0 ] || echo "  (failed: $status)")")")
  echo "== $name: $((ms / 1000)).$((ms % 1000 / 100)) s"
  if [ $status -ne 0 ]; then
    summary
    exit $status
  fi
}

summary() {
  echo "== Stages:"
  printf '   %s\n' "${timings[@]}"
}

stage packages scripts/install-deps.sh
stage recipe scripts/check-windows-recipe.sh
stage curl scripts/build-curl-windows.sh "$build"
stage sqlite scripts/build-sqlite-windows.sh "$build"
stage wine-prefix scripts/wine-run.sh --prefix "$build/wine-prefix" --init
# The forum's operations are tested against the practice forum of the Linux build, when there is one,
# on port VANTREL_PRACTICE_FORUM_PORT (default 18780) and the next.
forum=build/testing/practice-forum/vantrel-practice-forum
extra=("-DVANTREL_PRACTICE_FORUM_PORT=${VANTREL_PRACTICE_FORUM_PORT:-18780}")
[ -x "$forum" ] && extra+=("-DVANTREL_PRACTICE_FORUM_PROGRAM=$(pwd)/$forum")
stage configure cmake --preset windows-core "${extra[@]}"
stage build cmake --build --preset windows-core
stage test ctest --preset windows-core
summary
