#!/usr/bin/env bash
# Builds and starts Vantrel. Without --forum-base it starts the practice forum
# on loopback and points the program at it. Without a display it runs under Xvfb.
# Ended by Ctrl-C (SIGINT) or SIGTERM, it ends the program and what it started
# for it, and exits with 130 or 143 as a shell does; otherwise with the
# program's own exit code.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
# The build writes where it put the program and the practice forum.
mapfile -t built <build/release/programs.txt
program="${built[0]}"
practice_forum="${built[1]}"
source scripts/env.sh

args=("$@")
pids=()
# Ends what was started, newest first, and waits for each to go (SIGKILL after 10 s).
cleanup() {
  local i p
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p="${pids[i]}"
    kill -TERM "$p" 2>/dev/null || continue
    for _ in $(seq 1 100); do
      kill -0 "$p" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ " ${args[*]} " != *" --forum-base "* ]]; then
  # PRACTICE_FORUM_ARGS passes switches to the practice forum (see its --help), e.g. "--answers stock --ban-after 3".
  read -r -a forum_args <<<"${PRACTICE_FORUM_ARGS:-}"
  "$practice_forum" --port 8780 --maker-port 8781 "${forum_args[@]}" &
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
  # Xvfb picks a free display and writes its number once it takes clients.
  displayfile="$(mktemp /tmp/vantrel-display.XXXXXX)"
  exec 3>"$displayfile"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp &
  pids+=($!)
  exec 3>&-
  display=""
  for _ in $(seq 1 100); do
    display="$(tr -dc '0-9' <"$displayfile")"
    [ -n "$display" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$displayfile"
  [ -n "$display" ] || { echo "Xvfb could not start." >&2; exit 1; }
  export DISPLAY=":$display"
  echo "No display found: running under Xvfb on $DISPLAY (take a screenshot with: import -display $DISPLAY -window root shot.png)."
fi

# In the background so that an interrupt ends the program and what was started for it.
"$program" "${args[@]}" &
pids+=($!)
code=0
wait "${pids[-1]}" || code=$?
exit "$code"
