#!/usr/bin/env bash
# Starts or stops the practice forum around tests that reach it over loopback
# (the Windows build's, under Wine):
#   practice-forum-fixture.sh start|stop PROGRAM PORT PIDFILE
# start returns once the forum answers on PORT (its maker site on PORT+1), or
# fails after 15 s. The forum writes its output to PIDFILE.log and each request
# it receives to PIDFILE.requests (--record-requests), both begun afresh by start.
set -euo pipefail
# shellcheck source=scripts/loopback-fixture.sh
. "$(dirname "$0")/loopback-fixture.sh"
what=$1 program=$2 port=$3 pidfile=$4
case "$what" in
  start)
    [ -x "$program" ] || { echo "no practice forum at $program" >&2; exit 1; }
    rm -f "$pidfile.requests"
    "$program" --port "$port" --maker-port $((port + 1)) --record-requests "$pidfile.requests" \
      > "$pidfile.log" 2>&1 &
    echo $! > "$pidfile"
    wait_for_server "$port" "$pidfile" "$pidfile.log"
    ;;
  stop)
    stop_server "$pidfile"
    ;;
  *)
    echo "usage: $0 start|stop PROGRAM PORT PIDFILE" >&2
    exit 2
    ;;
esac
