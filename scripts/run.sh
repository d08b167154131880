#!/usr/bin/env bash
# Builds and starts Vantrel on the forum the user chose: the address given with
# --forum-base, else the one kept in settings.ini (更多设置 → 论坛地址). With
# neither, it starts the practice forum on loopback and points the program at
# it. It prints one line, "Forum: …", saying which forum and why. Without a
# display it runs under Xvfb.
# Ended by Ctrl-C (SIGINT), SIGTERM or SIGHUP, it ends the program and what it
# started for it, newest first, prints "The program exited with N." and exits
# with 130, 143 or 129 as a shell does; otherwise it prints the same line and
# exits with the program's own exit code.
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
program_pid=""
# Ends what was started, newest first, and waits for each to go (SIGKILL after 10 s).
cleanup() {
  local i p code
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    p="${pids[i]}"
    if kill -TERM "$p" 2>/dev/null; then
      for _ in $(seq 1 100); do
        kill -0 "$p" 2>/dev/null || break
        sleep 0.1
      done
      kill -KILL "$p" 2>/dev/null || true
    fi
    # The program may have ended by itself on the signal: its exit code is still there to take.
    code=0
    wait "$p" 2>/dev/null || code=$?
    if [ "$p" = "$program_pid" ]; then echo "The program exited with $code."; fi
  done
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# The forum address kept in settings.ini, as QSettings writes it: key address of
# the group [forum], the value quoted or not. Empty when none is kept.
settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/vantrel/vantrel/settings.ini"
kept_address() {
  [ -r "$settings_file" ] || return 0
  awk '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ { group = $0; gsub(/^[ \t]*\[|\][ \t]*$/, "", group); next }
    group == "forum" && (eq = index($0, "=")) > 0 {
      key = substr($0, 1, eq - 1); value = substr($0, eq + 1)
      gsub(/^[ \t]+|[ \t]+$/, "", key); gsub(/^[ \t]+|[ \t]+$/, "", value)
      if (key != "address") next
      if (value ~ /^".*"$/) value = substr(value, 2, length(value) - 2)
      address = value
    }
    END { print address }
  ' "$settings_file"
}

given_base=""
given_maker=0
for ((i = 0; i < ${#args[@]}; i++)); do
  case "${args[i]}" in
    --forum-base) given_base="${args[i + 1]:-}" ;;
    --forum-base=*) given_base="${args[i]#--forum-base=}" ;;
    --maker-site | --maker-site=*) given_maker=1 ;;
  esac
done
kept="$(kept_address)"

if [ -n "$given_base" ]; then
  echo "Forum: $given_base, given with --forum-base (the practice forum is not started)."
elif [ -n "$kept" ]; then
  echo "Forum: $kept, the address kept in $settings_file (the practice forum is not started)."
else
  # PRACTICE_FORUM_ARGS passes switches to the practice forum (see its --help), e.g. "--answers stock --ban-after 3".
  read -r -a forum_args <<<"${PRACTICE_FORUM_ARGS:-}"
  practice_base="http://127.0.0.1:8780"
  for ((i = 0; i < ${#forum_args[@]}; i++)); do
    if [ "${forum_args[i]}" = --folder ]; then
      folder="${forum_args[i + 1]:-}"
      folder="${folder#/}"
      practice_base="http://127.0.0.1:8780/${folder%/}"
    fi
  done
  "$practice_forum" --port 8780 --maker-port 8781 "${forum_args[@]}" &
  pids+=($!)
  for _ in $(seq 1 50); do
    (exec 3<>/dev/tcp/127.0.0.1/8780) 2>/dev/null && break
    kill -0 "${pids[-1]}" 2>/dev/null || { echo "The practice forum could not start (is port 8780 or 8781 taken?)." >&2; exit 1; }
    sleep 0.1
  done
  echo "Forum: the practice forum, $practice_base (settings.ini keeps no forum address and no --forum-base was given)."
  echo "Sign in on the practice forum with any user name and the password 'practice'."
  args+=(--forum-base "$practice_base")
  [ "$given_maker" = 1 ] || args+=(--maker-site http://127.0.0.1:8781)
fi

if [ -z "${DISPLAY:-}" ]; then
  # Xvfb picks a free display and writes its number once it takes clients.
  displayfile="$(mktemp /tmp/vantrel-display.XXXXXX)"
  exec 3>"$displayfile"
  # In a session of its own: a terminal's Ctrl-C, or timeout ending this script,
  # signals the script's whole process group, and the display must outlast the
  # program's end. A background child of this script leads no group, so setsid
  # runs Xvfb in place, without a fork: $! is Xvfb's.
  setsid Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp &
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
program_pid=$!
pids+=("$program_pid")
code=0
wait "$program_pid" || code=$?
unset 'pids[-1]'
echo "The program exited with $code."
exit "$code"
