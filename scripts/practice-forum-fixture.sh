#!/usr/bin/env bash
# Starts or stops the practice forum around tests that reach it over loopback
# (the Windows build's, under Wine):
#   practice-forum-fixture.sh start|stop PROGRAM PORT PIDFILE
# start returns once the forum answers on PORT (its maker site on PORT+1), or
# fails after 15 s. The forum writes its output to PIDFILE.log and each request
# it receives to PIDFILE.requests (--record-requests), both begun afresh by start.
set -euo pipefail
what=$1 program=$2 port=$3 pidfile=$4
case "$what" in
  start)
    [ -x "$program" ] || { echo "no practice forum at $program" >&2; exit 1; }
    rm -f "$pidfile.requests"
    "$program" --port "$port" --maker-port $((port + 1)) --record-requests "$pidfile.requests" \
      > "$pidfile.log" 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 150); do
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then exit 0; fi
      kill -0 "$(cat "$pidfile")" 2>/dev/null || { cat "$pidfile.log" >&2; exit 1; }
      sleep 0.1
    done
    echo "the practice forum did not answer on port $port" >&2
    exit 1
    ;;
  stop)
    [ -f "$pidfile" ] || exit 0
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
    ;;
  *)
    echo "usage: $0 start|stop PROGRAM PORT PIDFILE" >&2
    exit 2
    ;;
esac
