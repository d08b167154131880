#!/usr/bin/env bash
# Builds and starts Vantrel. Without --forum-base it starts the practice forum
# on loopback and points the program at it. Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
source scripts/env.sh

args=("$@")
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ " ${args[*]} " != *" --forum-base "* ]]; then
  build/release/practice-forum/vantrel-practice-forum --port 8780 --maker-port 8781 &
  pids+=($!)
  for _ in $(seq 1 50); do
    (exec 3<>/dev/tcp/127.0.0.1/8780) 2>/dev/null && break
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "The practice forum could not start (is port 8780 or 8781 taken?)." >&2; exit 1; }
    sleep 0.1
  done
  echo "Sign in on the practice forum with any user name and the password 'practice'."
  args+=(--forum-base http://127.0.0.1:8780 --maker-site http://127.0.0.1:8781)
fi

if [ -z "${DISPLAY:-}" ]; then
  display=:77
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
  echo "No display found: running under Xvfb on $DISPLAY (take a screenshot with: import -display $DISPLAY -window root shot.png)."
fi

# In the background so that an interrupt ends the program and what was started for it.
build/release/src/vantrel "${args[@]}" &
pids+=($!)
wait "${pids[-1]}"
