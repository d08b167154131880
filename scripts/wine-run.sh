#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh [--prefix DIR] PROGRAM.exe [ARGS...]
# (or only makes the prefix: wine-run.sh [--prefix DIR] --init).
# The Wine prefix (default: $WINEPREFIX, else build/wine-prefix) is created on
# first use, under a lock, so that tests started in parallel wait for one
# creation instead of racing each other through it.
set -euo pipefail

prefix="${WINEPREFIX:-$(cd "$(dirname "$0")/.." && pwd)/build/wine-prefix}"
if [ "${1:-}" = "--prefix" ]; then
  prefix="$2"
  shift 2
fi
prefix="$(realpath -m "$prefix")"  # Wine takes only an absolute path
init_only=false
if [ "${1:-}" = "--init" ]; then
  init_only=true
  shift
fi
if [ $# -lt 1 ] && ! $init_only; then
  echo "usage: $0 [--prefix DIR] PROGRAM.exe [ARGS...] | $0 [--prefix DIR] --init" >&2
  exit 2
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX="$prefix"
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers, and no window: the programs run are console programs.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
unset DISPLAY WAYLAND_DISPLAY

ready="$prefix/.vantrel-ready"
if [ ! -e "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -e "$ready" ]; then
    start=$(date +%s%N)
    "$wine" wineboot --init >/dev/null 2>&1
    "$wineserver" --wait
    touch "$ready"
    echo "wine-run: made the Wine prefix $prefix in $(( ($(date +%s%N) - start) / 1000000 )) ms" >&2
  fi
  flock -u 9
  exec 9>&-
fi

$init_only && exit 0
exec "$wine" "$@"
