#!/usr/bin/env bash
# Runs the README's run command, scripts/run.sh, as a new user would on a
# machine without a display, with a private home, three times:
#   - on the practice forum, ended by SIGINT to its whole process group, as a
#     terminal's Ctrl-C does;
#   - on the practice forum, ended by SIGTERM to its whole process group, as
#     timeout does;
#   - with a forum address kept in settings.ini, ended by SIGTERM to the script
#     alone: the practice forum must not start and the program must get no
#     --forum-base, so that the kept address is the one it uses.
# Each time it waits for the window on the script's own Xvfb, then ends the
# script. The script must exit as a shell does (130, 143), the program must have
# ended cleanly (exit 0, its display still there: no "X11 connection broke", no
# "the end took more than"), and nothing may be left running: not the program,
# not its browser processes, not the practice forum, not Xvfb. Every
# build/release path the README names must exist.
#
#   run_script_test.sh SOURCE_DIR
set -uo pipefail
set -m # the script leads a process group of its own, as one started from a terminal does
src="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/vantrel-run-test.XXXXXX)"
script_pid=""
pids=""

# Every process below PID, children first.
descendants() {
  local c
  for c in $(ps -o pid= --ppid "$1"); do
    descendants "$c"
    echo "$c"
  done
}

cleanup() {
  # Xvfb runs in a session of its own, out of reach of the group's kill.
  if [ -n "$script_pid" ]; then
    for p in $(descendants "$script_pid") $pids; do kill -KILL "$p" 2>/dev/null; done
    kill -KILL -- "-$script_pid" 2>/dev/null
  fi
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

for port in 8780 8781; do
  listening "$port" && fail "port $port is taken; scripts/run.sh starts the practice forum there"
done

# A port with nothing on it, for the kept address: the program starts on it all the same.
kept_port=""
for port in $(seq 18790 18799); do
  listening "$port" || { kept_port="$port"; break; }
done
[ -n "$kept_port" ] || fail "no free port in 18790-18799 for the kept forum address"

# run_once practice|kept SIGNAL group|script EXPECTED_EXIT
run_once() {
  local forum="$1" signal="$2" target="$3" expected="$4" display="" code p program=""
  mkdir -p "$work/home" && mkdir -p -m 700 "$work/runtime"
  : >"$work/run.log"
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u PRACTICE_FORUM_ARGS \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    "$src/scripts/run.sh" >"$work/run.log" 2>&1 &
  script_pid=$!

  if [ "$forum" = practice ]; then
    # The first run builds the release program: bounded by the test's own timeout and this loop.
    for _ in $(seq 1 3000); do
      listening 8780 && break
      kill -0 "$script_pid" 2>/dev/null || fail "scripts/run.sh ended before the practice forum answered"
      sleep 0.5
    done
    listening 8780 || fail "the practice forum never answered on 8780"
    [[ "$(timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/8780; printf "GET / HTTP/1.0\r\n\r\n" >&3; head -n 1 <&3')" == HTTP/1.* ]] ||
      fail "the practice forum does not answer HTTP on 8780"
  fi

  for _ in $(seq 1 3000); do
    display="$(sed -n 's/^No display found: running under Xvfb on \(:[0-9]*\) .*/\1/p' "$work/run.log")"
    [ -n "$display" ] && DISPLAY="$display" xdotool search --name '^Vantrel1\.0$' >/dev/null 2>&1 && break
    kill -0 "$script_pid" 2>/dev/null || fail "scripts/run.sh ended before the window appeared"
    sleep 0.2
  done
  [ -n "$display" ] || fail "scripts/run.sh did not say which Xvfb display it started"
  DISPLAY="$display" xdotool search --name '^Vantrel1\.0$' >/dev/null 2>&1 ||
    fail "no window \"Vantrel1.0\" on $display"

  pids="$(descendants "$script_pid")"
  local wanted=(Xvfb vantrel)
  [ "$forum" = practice ] && wanted+=(vantrel-practice-forum)
  for name in "${wanted[@]}"; do
    for p in $pids; do [ "$(program_of "$p")" = "$name" ] && continue 2; done
    fail "no $name process under scripts/run.sh (it runs: $(for p in $pids; do program_of "$p"; done | tr '\n' ' '))"
  done
  for p in $pids; do [ "$(program_of "$p")" = vantrel ] && program="$(ps -o args= -p "$p")"; done

  if [ "$forum" = practice ]; then
    grep -q '^Forum: the practice forum, http://127\.0\.0\.1:8780 ' "$work/run.log" ||
      fail "scripts/run.sh did not say it uses the practice forum"
    [[ "$program" == *" --forum-base http://127.0.0.1:8780 --maker-site http://127.0.0.1:8781"* ]] ||
      fail "the program does not run on the practice forum: $program"
  else
    grep -qF "Forum: http://127.0.0.1:$kept_port/, the address kept in $work/home/.config/vantrel/vantrel/settings.ini" \
      "$work/run.log" || fail "scripts/run.sh did not say it uses the address kept in settings.ini"
    [[ "$program" != *--forum-base* ]] || fail "the program was given a forum over the kept one: $program"
    for p in $pids; do
      [ "$(program_of "$p")" = vantrel-practice-forum ] && fail "the practice forum runs beside a kept forum address"
    done
    listening 8780 && fail "port 8780 is taken while the program runs on the kept forum address"
  fi

  if [ "$target" = group ]; then kill "-$signal" -- "-$script_pid"; else kill "-$signal" "$script_pid"; fi
  for _ in $(seq 1 300); do
    kill -0 "$script_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$script_pid" 2>/dev/null && fail "scripts/run.sh still runs 30 s after SIG$signal"
  wait "$script_pid"
  code=$?
  [ "$code" = "$expected" ] || fail "scripts/run.sh exited with $code after SIG$signal, a shell exits with $expected"

  # The browser's helpers go with the program; give them a moment.
  for _ in $(seq 1 50); do
    left=""
    for p in $pids; do kill -0 "$p" 2>/dev/null && left+=" $p($(program_of "$p"))"; done
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "still running after SIG$signal to the $target:$left"
  script_pid=""
  for port in 8780 8781; do
    listening "$port" && fail "port $port still taken after SIG$signal"
  done
  # A socket Xvfb left behind answers nobody; another X server may have taken the number since.
  [ -e "/tmp/.X11-unix/X${display#:}" ] && ! DISPLAY="$display" xdotool getdisplaygeometry >/dev/null 2>&1 &&
    fail "the Xvfb socket of $display is left after SIG$signal"
  grep -E 'X11 connection broke|the end took more than' "$work/run.log" >&2 &&
    fail "the program did not end cleanly after SIG$signal to the $target"
  grep -qx 'The program exited with 0\.' "$work/run.log" ||
    fail "the program's exit after SIG$signal to the $target was not 0: $(grep '^The program exited' "$work/run.log")"
  [ -d "$work/home/.local/share/vantrel" ] || fail "the program did not keep its data in the private home"
  echo "$forum, SIG$signal to the $target: exit $code, the program's 0; the window was up on $display; gone: $(echo $pids | wc -w) processes"
}

run_once practice INT group 130
run_once practice TERM group 143
mkdir -p "$work/home/.config/vantrel/vantrel"
printf '[forum]\naddress=http://127.0.0.1:%s/\n' "$kept_port" >"$work/home/.config/vantrel/vantrel/settings.ini"
run_once kept TERM script 143

# The README's paths into the release build.
cd "$src"
for path in $(grep -o 'build/release/[A-Za-z0-9_./-]*' README.md | sort -u); do
  [ -e "$path" ] || fail "README names $path, which the release build does not have"
done
echo "README's build/release paths exist"
