#!/usr/bin/env bash
# Runs one command inside a private X session: its own Xvfb on a free display,
# and with TRAY=1 a tray host (trayer) on it. Everything started here is
# stopped when the command ends; the exit code is the command's.
#
#   scripts/gui-session.sh CMD [ARGS...]
#   TRAY=1 scripts/gui-session.sh CMD [ARGS...]
#
# Environment: TRAY=1 starts the tray host; GUI_SESSION_SCREEN (default
# 1280x800x24) sets the screen. The command gets DISPLAY and, for its own tray
# host, GUI_SESSION_TRAYER (the tray host's command line).
set -u

if [ "$#" -eq 0 ]; then
  echo "usage: [TRAY=1] $0 CMD [ARGS...]" >&2
  exit 2
fi

here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=env.sh
source "$here/env.sh"

screen_spec="${GUI_SESSION_SCREEN:-1280x800x24}"
# A tray host at the top left of the screen, as wide as its icons, that takes
# icons by the freedesktop system-tray protocol. At the left, a menu opened at
# an icon has room to open beside the pointer.
trayer_cmd=(trayer --edge top --align left --widthtype request --height 32 --SetDockType true
  --SetPartialStrut false --transparent false --expand true --monitor primary)
export GUI_SESSION_TRAYER="${trayer_cmd[*]}"

work="$(mktemp -d /tmp/gui-session.XXXXXX)"
xvfb_pid=""
tray_pid=""
watch_pid=""

stop_pid() {
  local pid="$1"
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  [ -n "$watch_pid" ] && kill "$watch_pid" 2>/dev/null
  stop_pid "$tray_pid"
  stop_pid "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Xvfb picks a free display itself and writes its number once it accepts clients.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "$screen_spec" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
display=""
for _ in $(seq 1 100); do
  display="$(tr -dc '0-9' <"$work/display")"
  [ -n "$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "gui-session: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
# A desktop's session bus could offer its own tray protocol; the icon must go
# to this display's tray host.
unset DBUS_SESSION_BUS_ADDRESS

# Should this script be killed outright, what it started goes too.
echo "$xvfb_pid" >"$work/pids"
(
  parent=$$
  while kill -0 "$parent" 2>/dev/null; do sleep 1; done
  [ -f "$work/pids" ] && kill -KILL $(cat "$work/pids") 2>/dev/null
) </dev/null >/dev/null 2>&1 &
watch_pid=$!

if [ "${TRAY:-0}" = 1 ]; then
  "${trayer_cmd[@]}" >"$work/trayer.log" 2>&1 &
  tray_pid=$!
  echo "$tray_pid" >>"$work/pids"
  # Ready when the tray host's window exists on the display.
  ready=""
  for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"panel"'; then ready=1; break; fi
    kill -0 "$tray_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$ready" ]; then
    echo "gui-session: the tray host did not start" >&2
    cat "$work/trayer.log" >&2
    exit 1
  fi
fi

"$@"
code=$?
exit "$code"
