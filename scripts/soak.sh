#!/usr/bin/env bash
# Soak run: the whole program against the practice forum for MINUTES (default
# 5) with a 1-second reply interval while the forum moves through its faults
# (slow, hang, reset, 5xx, dropped session, closed threads, posting gap,
# normal). Prints threads, memory, requests per minute and the window's
# response time every 15 s and a summary at the end. Without a display it
# runs on a private Xvfb, where it also times real clicks (xdotool).
#
#   scripts/soak.sh [MINUTES] [vantrel-soak options...]
#
# SOAK_BUILD_DIR chooses the build folder (default build/soak, a release build).
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-5}"
[ "$#" -gt 0 ] && shift
if ! [[ "$minutes" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [MINUTES] [vantrel-soak options...]" >&2
  exit 2
fi

dir="${SOAK_BUILD_DIR:-build/soak}"
scripts/install-deps.sh
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake --preset release -B "$dir" -DVANTREL_BUILD_TESTS=OFF
fi
cmake --build "$dir" -j2 --target vantrel-soak
soak="$dir/soak/vantrel-soak"

source scripts/env.sh
# The built-in list's scratch file goes to a private cache folder.
cache="$(mktemp -d /tmp/vantrel-soak.XXXXXX)"
trap 'rm -rf "$cache"' EXIT
export XDG_CACHE_HOME="$cache"

# The run ends by itself after MINUTES; this bound is for a run that does not.
bound=$((minutes * 60 + 180))
if [ -n "${DISPLAY:-}" ]; then
  timeout -k 10 "$bound" "$soak" --minutes "$minutes" "$@"
else
  timeout -k 10 "$bound" scripts/gui-session.sh "$soak" --minutes "$minutes" --x-clicks "$@"
fi
