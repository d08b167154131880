#!/usr/bin/env bash
# One program per user: a second start of the real program, while the first
# runs, ends with code 0 at once and starts nothing (no update check, no bot);
# the first goes on. Run inside scripts/gui-session.sh.
#
#   second_start.sh PROGRAM PRACTICE_FORUM
set -u
program="$1"
forum="$2"

work="$(mktemp -d /tmp/vantrel-second.XXXXXX)"
first_pid=""
source "$(dirname "$0")/practice_forum.sh"
stop() {
  [ -n "$first_pid" ] && kill -KILL "$first_pid" 2>/dev/null && wait "$first_pid" 2>/dev/null
  stop_practice_forum
  rm -rf "$work"
}
trap stop EXIT
start_practice_forum "$forum"

use_private_folders
"$program" --forum-base "$base" --maker-site "$maker" >"$work/first.log" 2>&1 &
first_pid=$!
for _ in $(seq 1 300); do
  grep -q '^GET /forum.php HTTP/1.1$' "$work/forum.log" && break
  kill -0 "$first_pid" 2>/dev/null || fail "the first start ended"
  sleep 0.1
done
grep -q '^GET /forum.php HTTP/1.1$' "$work/forum.log" || fail "the first start never showed the forum"

timeout 20 "$program" --forum-base "$base" --maker-site "$maker" >"$work/second.log" 2>&1
code=$?
[ "$code" -eq 0 ] || fail "the second start ended with $code"
kill -0 "$first_pid" 2>/dev/null || fail "the first start ended with the second"
sleep 1
checks="$(grep -c '^GET /Bypass/BYP2-3.html HTTP/1.1$' "$work/forum.log")"
[ "$checks" -eq 1 ] || fail "the update page was asked $checks times: the second start did start up"
echo "second start: ended with 0; the first goes on; one start-up in the forum's record"
