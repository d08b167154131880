#!/usr/bin/env bash
# Runs each fuzz target for a bounded time (default 60 s each).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"
for target in fuzz_text fuzz_url fuzz_answer; do
  corpus="build/fuzz/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 "$corpus"
done
