#!/usr/bin/env bash
# Measuring run: what the whole program (window and browser) costs per reply
# cycle, next to a yardstick that makes the same three requests per cycle
# with plain libcurl (bench/yardstick.cpp), both against the practice forum at
# a 1-second interval. Not part of the tests; it prints its figures.
#
#   scripts/measure.sh [CYCLES] [vantrel-measure options...]
#
# CYCLES (default 30, at most 100) reply cycles with 每帖点[支持] on, then a
# rest (30 s; --rest-seconds N). Before 启动, --idle-seconds (20) of the
# signed-in program at rest after --settle-seconds (10). It prints CPU ms per
# accepted reply cycle of the program's main process, of its browser processes
# and of the yardstick, their ratio, the CPU share of a core while idle and
# resting, the PSS of the program's processes and the accepted replies. The
# figures are only good on a quiet machine: it prints the load average and
# the CPU that the rest of the machine used in each window.
#
# MEASURE_BUILD_DIR chooses the build folder (default build/soak, the release
# build of scripts/soak.sh, with the benchmarks switched on for the yardstick).
# Without a display it runs on a private Xvfb (scripts/gui-session.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

cycles="${1:-30}"
[ "$#" -gt 0 ] && shift
if ! [[ "$cycles" =~ ^[1-9][0-9]*$ ]] || [ "$cycles" -gt 100 ]; then
  echo "usage: $0 [CYCLES (1-100)] [vantrel-measure options...]" >&2
  exit 2
fi

dir="${MEASURE_BUILD_DIR:-build/soak}"
scripts/install-deps.sh
if [ ! -f "$dir/CMakeCache.txt" ]; then
  nice -n 10 cmake --preset release -B "$dir" -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=ON
elif ! grep -q '^VANTREL_BUILD_BENCH:BOOL=ON' "$dir/CMakeCache.txt"; then
  nice -n 10 cmake -B "$dir" -DVANTREL_BUILD_BENCH=ON
fi
nice -n 10 cmake --build "$dir" -j2 --target vantrel-measure vantrel-yardstick

# The built-in list's scratch file, the browser's files and the runtime
# folder go to a private folder that goes with the run.
scratch="$(mktemp -d /tmp/vantrel-measure.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data" \
  XDG_CONFIG_HOME="$scratch/config"
# shellcheck source=scripts/env.sh
source scripts/env.sh

run=("$dir/soak/vantrel-measure" --cycles "$cycles" --yardstick "$dir/bench/vantrel-yardstick" "$@")
# The run bounds itself; this bound is for one that does not.
bound=$((cycles * 15 + 1200))
if [ -n "${DISPLAY:-}" ]; then
  timeout -k 10 "$bound" "${run[@]}"
else
  timeout -k 10 "$bound" scripts/gui-session.sh "${run[@]}"
fi
