# shellcheck shell=bash
# Sourced by the fixtures that start a server of this machine on loopback for
# tests (the Windows build's, under Wine).

# wait_for_server PORT PIDFILE LOG: returns once the server answers on
# 127.0.0.1:PORT; fails, showing LOG, when its process (in PIDFILE) is gone,
# or after 15 s.
wait_for_server() {
  local port=$1 pidfile=$2 log=$3
  for _ in $(seq 150); do
    if (exec 3<> "/dev/tcp/127.0.0.1/$port") 2> /dev/null; then return 0; fi
    kill -0 "$(cat "$pidfile")" 2> /dev/null || { cat "$log" >&2; return 1; }
    sleep 0.1
  done
  echo "nothing answered on port $port" >&2
  return 1
}

# stop_server PIDFILE: ends the server that PIDFILE names, if any.
stop_server() {
  local pidfile=$1
  [ -f "$pidfile" ] || return 0
  kill "$(cat "$pidfile")" 2> /dev/null || true
  rm -f "$pidfile"
}
