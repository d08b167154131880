#!/usr/bin/env bash
# Runs the README's run command, scripts/run.sh, as a new user would on a
# machine without a display, twice: it waits for the practice forum to answer
# and for the window to appear on the script's own Xvfb, then ends the script
# with SIGINT (first run) or SIGTERM (second run). The script must exit as a
# shell does (130, 143) and leave nothing running: not the program, not its
# browser processes, not the practice forum, not Xvfb. The program runs with
# a private home. Every build/release path the README names must exist.
#
#   run_script_test.sh SOURCE_DIR
set -uo pipefail
set -m # background jobs keep SIGINT, as a script started from a terminal does
src="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/vantrel-run-test.XXXXXX)"
script_pid=""
cleanup() {
  [ -n "$script_pid" ] && kill -KILL -- "-$script_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "run_script_test: $*" >&2
  [ -f "$work/run.log" ] && { echo "--- scripts/run.sh said:" >&2; tail -n 40 "$work/run.log" >&2; }
  exit 1
}
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# The program file's name of process PID.
program_of() { basename "$(ps -o args= -p "$1" | awk '{print $1}')"; }

# Every process below PID, children first.
descendants() {
  local c
  for c in $(ps -o pid= --ppid "$1"); do
    descendants "$c"
    echo "$c"
  done
}

for port in 8780 8781; do
  listening "$port" && fail "port $port is taken; scripts/run.sh starts the practice forum there"
done

run_once() {
  local signal="$1" expected="$2" display="" pids code p
  mkdir -p "$work/home" && mkdir -p -m 700 "$work/runtime"
  : >"$work/run.log"
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    "$src/scripts/run.sh" >"$work/run.log" 2>&1 &
  script_pid=$!

  # The first run builds the release program: bounded by the test's own timeout and this loop.
  for _ in $(seq 1 3000); do
    listening 8780 && break
    kill -0 "$script_pid" 2>/dev/null || fail "scripts/run.sh ended before the practice forum answered"
    sleep 0.5
  done
  listening 8780 || fail "the practice forum never answered on 8780"
  [[ "$(timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8780; printf "GET / HTTP/1.0\r\n\r\n" >&3; head -n 1 <&3')" == HTTP/1.* ]] ||
    fail "the practice forum does not answer HTTP on 8780"

  for _ in $(seq 1 300); do
    display="$(sed -n 's/^No display found: running under Xvfb on \(:[0-9]*\) .*/\1/p' "$work/run.log")"
    [ -n "$display" ] && DISPLAY="$display" xdotool search --name '^Vantrel1\.0$' >/dev/null 2>&1 && break
    kill -0 "$script_pid" 2>/dev/null || fail "scripts/run.sh ended before the window appeared"
    sleep 0.2
  done
  [ -n "$display" ] || fail "scripts/run.sh did not say which Xvfb display it started"
  DISPLAY="$display" xdotool search --name '^Vantrel1\.0$' >/dev/null 2>&1 ||
    fail "no window \"Vantrel1.0\" on $display"

  pids="$(descendants "$script_pid")"
  for name in Xvfb vantrel-practice-forum vantrel; do
    for p in $pids; do [ "$(program_of "$p")" = "$name" ] && continue 2; done
    fail "no $name process under scripts/run.sh (it runs: $(for p in $pids; do program_of "$p"; done | tr '\n' ' '))"
  done

  kill "-$signal" "$script_pid"
  code=0
  for _ in $(seq 1 300); do
    kill -0 "$script_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$script_pid" 2>/dev/null && fail "scripts/run.sh still runs 30 s after SIG$signal"
  wait "$script_pid"
  code=$?
  script_pid=""
  [ "$code" = "$expected" ] || fail "scripts/run.sh exited with $code after SIG$signal, a shell exits with $expected"

  # The browser's helpers go with the program; give them a moment.
  for _ in $(seq 1 50); do
    left=""
    for p in $pids; do kill -0 "$p" 2>/dev/null && left+=" $p($(program_of "$p"))"; done
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "still running after SIG$signal:$left"
  for port in 8780 8781; do
    listening "$port" && fail "port $port still taken after SIG$signal"
  done
  [ -e "/tmp/.X11-unix/X${display#:}" ] && fail "the Xvfb socket of $display is left after SIG$signal"
  [ -d "$work/home/.local/share/vantrel" ] || fail "the program did not keep its data in the private home"
  echo "SIG$signal: exit $code; the window was up on $display; gone: $(echo $pids | wc -w) processes"
}

run_once INT 130
run_once TERM 143

# The README's paths into the release build.
cd "$src"
for path in $(grep -o 'build/release/[A-Za-z0-9_./-]*' README.md | sort -u); do
  [ -e "$path" ] || fail "README names $path, which the release build does not have"
done
echo "README's build/release paths exist"
