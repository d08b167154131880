# Sourced by the window tests' scripts: starts the practice forum on free
# ports of its own choosing, in the folder $work, and sets $base, $maker and
# $forum_pid; stop_practice_forum ends it. fail() prints the logs in $work;
# use_private_folders gives the program its own user folders there.

fail() {
  echo "$(basename "$0" .sh): $*" >&2
  for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f" >&2; tail -n 20 "$f" >&2; }; done
  exit 1
}

start_practice_forum() {
  local forum="$1" line
  # It prints its addresses once it listens.
  "$forum" --port 0 --maker-port 0 --verbose >"$work/forum.out" 2>"$work/forum.log" &
  forum_pid=$!
  base=""
  maker=""
  for _ in $(seq 1 100); do
    line="$(head -n 1 "$work/forum.out")"
    if [[ "$line" =~ ^practice\ forum\ on\ (http://[^ ]+)\ \(maker\ site\ on\ (http://[^\)]+)\) ]]; then
      base="${BASH_REMATCH[1]}"
      maker="${BASH_REMATCH[2]}"
      return 0
    fi
    sleep 0.1
  done
  fail "the practice forum did not start"
}

stop_practice_forum() {
  [ -n "${forum_pid:-}" ] && kill -TERM "$forum_pid" 2>/dev/null && wait "$forum_pid" 2>/dev/null
  return 0
}

# The user's folders inside $work, for the program the script starts: its
# runtime folder (owner only), cache, settings and kept data.
use_private_folders() {
  mkdir -p -m 700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data"
}
