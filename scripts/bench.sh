#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints their figures. The window's
# benchmarks (bench_thread_count) need the widgets and come from a second
# build with them; BENCH_BUILD_DIR and BENCH_UI_BUILD_DIR choose other build
# folders than the presets' own. Arguments go to every benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
plain="${BENCH_BUILD_DIR:-build/bench}"
ui="${BENCH_UI_BUILD_DIR:-build/bench-ui}"
cmake --preset bench -B "$plain"
cmake --build "$plain" -j"$(nproc)"
cmake --preset bench-ui -B "$ui"
cmake --build "$ui" -j"$(nproc)" --target bench_thread_count
for b in "$plain"/bench/bench_* "$ui"/bench/bench_thread_count; do
  [ -x "$b" ] && "$b" "$@"
done
