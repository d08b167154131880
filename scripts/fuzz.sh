#!/usr/bin/env bash
# Runs each fuzz target (fuzz/fuzz_*.cpp) for a bounded time, default 60 s
# each, from its seed corpus in fuzz/corpus/<target> (read only) and what its
# earlier runs found in build/fuzz/corpus-<target>. The first report ends the
# run with a nonzero exit; the input that caused it is kept in
# build/fuzz/artifacts/ and its path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh
cmake --preset fuzz
cmake --build --preset fuzz -j"$(nproc)"
artifacts="build/fuzz/artifacts"
mkdir -p "$artifacts"
for source in fuzz/fuzz_*.cpp; do
  target="$(basename "$source" .cpp)"
  corpus="build/fuzz/corpus-$target"
  seeds="fuzz/corpus/$target"
  mkdir -p "$corpus"
  [ -d "$seeds" ] || seeds=""
  echo "== $target for ${seconds}s"
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$artifacts/$target-" "$corpus" ${seeds:+"$seeds"}
done
