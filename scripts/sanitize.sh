#!/usr/bin/env bash
# Builds with sanitizers and runs that build's tests, or the fuzz targets.
#
#   scripts/sanitize.sh asan [CTEST ARGS...]  AddressSanitizer and UBSan with the window: every test (build/sanitize-ui)
#   scripts/sanitize.sh tsan [CTEST ARGS...]  ThreadSanitizer over the core: unit, bot, integration and the
#                                             stress run of the bot on real threads (build/tsan)
#   scripts/sanitize.sh fuzz [SECONDS]        each fuzz target for SECONDS (default 60); the first report ends it
#
# Arguments after asan or tsan go to ctest, e.g. `-R bot_stress_test`. The
# stress run lasts 20 s; VANTREL_STRESS_SECONDS=300 makes it longer.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-}"
[ "$#" -gt 0 ] && shift
case "$kind" in
  asan) preset=sanitize-ui ;;
  tsan) preset=tsan ;;
  fuzz) exec scripts/fuzz.sh "$@" ;;
  *)
    echo "usage: $0 asan|tsan [ctest args...] | fuzz [seconds]" >&2
    exit 2
    ;;
esac
scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
# shellcheck source=env.sh
source scripts/env.sh
ctest --preset "$preset" "$@"
