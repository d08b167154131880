#!/usr/bin/env bash
# Measuring run of the console program: what vantrel-cli costs per reply
# cycle, next to the libcurl yardstick (bench/yardstick.cpp) and a Python
# peer on requests.Session (scripts/measure-peer.py, run by Debian's
# /usr/bin/python3 with its python3-requests), all three against the
# practice forum on loopback at a 1-second interval, each making the four
# requests of a cycle with 每帖点[支持]: the thread page, the fast reply, the
# page again and the recommendation. It is no test; it prints its
# figures and leaves the judging to whoever reads them.
#
#   scripts/measure-cli.sh [CYCLES] [--idle-seconds N] [--startup-runs N]
#
# CYCLES (default 30, at most 100) reply cycles of each program. The run:
#   1. the practice forum on a free port pair of 127.0.0.1 (through
#      scripts/practice-forum-fixture.sh, which records every request); a
#      sign-in over HTTP as the forum's sign-in page posts it, with 自动登录,
#      so the session cookie has an expiry; that cookie in the browser
#      profile's cookie database (XDG_DATA_HOME/vantrel/vantrel/browser/Cookies,
#      in the columns the program reads) and a settings.ini of the window's
#      (回复速度 1 s, 每帖点[支持] on, 每日签到 off as the yardstick does no
#      sign-in task, no rest, 取信息 at its longest, reply texts of ASCII),
#      all in a scratch folder that the XDG folders and HOME point to and
#      that goes with the run. There is no threads.txt: with --forum-base the
#      program takes the built-in list of 10,234 threads.
#   2. vantrel-cli run --replies 1 --forum-base URL at a longer interval: its
#      wait before its first reply is its quiet window; then --startup-runs
#      (3) starts ended by SIGTERM once they wait; then vantrel-cli run
#      --replies CYCLES --forum-base URL at 1 s.
#   3. the yardstick (--page-before-recommend 1), then the peer, each first for
#      2 cycles at a longer interval, the wait between them its quiet
#      window, then for CYCLES cycles at 1 s; all signed in with the same
#      cookie, on thread numbers of their own (the forum takes one
#      recommendation per user and thread).
# CPU is user + system time of the whole process, every thread, ended ones
# too: the utime + stime of /proc/PID/stat, read in nanoseconds from the
# process's CPU clock (clock_gettime of the clock the kernel keeps for a pid),
# as the stat file's 10 ms ticks are too coarse for the yardstick's 20-odd ms
# in all; the stat figure is printed beside it. For each of the three it prints:
#   - CPU per accepted reply cycle: from the moment the program says its
#     cycles begin (the console program's first line with "等待时间：", as it
#     begins its first wait; the others' "... cycles begin") to its end,
#     read from the ended process before it is reaped, over the accepted
#     replies (the console program's CYCLES, as it ends with 0 after as many);
#   - net of that: less its idle rate times a cycle's length (the cycles'
#     seconds over the accepted replies). The idle rate is its CPU over
#     --idle-seconds (20) of a quiet window, from 1 s into a wait while it
#     waits and nothing else; the same figure as a share of a core;
#   - peak memory, VmHWM from /proc/PID/status, polled every 50 ms while it
#     runs, the last value before it ended;
#   - the requests the forum received per accepted cycle, by kind (the
#     console program's "other" is its read of the credit page as it starts,
#     which its CPU per cycle holds too);
#   - CPU per cycle with the program's end left out: the yardstick's and the
#     peer's own count over their cycles, the console program's up to its
#     summary line.
# For the console program also its start-up: exec to the first line that
# holds "等待时间：" (read through a pipe), for the first start and the later
# ones. Then the ratios against the goals: CPU net within 1.5x the
# yardstick's and at most the peer's, peak memory at most the peer's,
# start-up under 0.5 s. Figures are only good on a quiet machine: it prints
# what the rest of the machine used.
# The programs' own lines go to a log in the scratch folder; its last lines
# are shown when the run fails.
#
# MEASURE_BUILD_DIR chooses the build folder (default build/soak, the release
# build that scripts/measure.sh uses, with the benchmarks for the yardstick).
# A build without the console program measures the yardstick and the peer
# alone and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 [CYCLES (1-100)] [--idle-seconds N (3-120)] [--startup-runs N (0-20)]" >&2
  exit 2
}
cycles=30 idle=20 startups=3
if [ "$#" -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  cycles="$1"
  shift
fi
while [ "$#" -gt 0 ]; do
  case "$1" in
    --idle-seconds) [ "$#" -ge 2 ] || usage; idle="$2"; shift 2 ;;
    --startup-runs) [ "$#" -ge 2 ] || usage; startups="$2"; shift 2 ;;
    *) usage ;;
  esac
done
if ! [[ "$cycles" =~ ^[1-9][0-9]*$ ]] || [ "$cycles" -gt 100 ]; then usage; fi
if ! [[ "$idle" =~ ^[0-9]+$ ]] || [ "$idle" -lt 3 ] || [ "$idle" -gt 120 ]; then usage; fi
if ! [[ "$startups" =~ ^[0-9]+$ ]] || [ "$startups" -gt 20 ]; then usage; fi

dir="${MEASURE_BUILD_DIR:-build/soak}"
scripts/install-deps.sh
if [ ! -f "$dir/CMakeCache.txt" ]; then
  nice -n 10 cmake --preset release -B "$dir" -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_BENCH=ON
elif ! grep -q '^VANTREL_BUILD_BENCH:BOOL=ON' "$dir/CMakeCache.txt"; then
  nice -n 10 cmake -B "$dir" -DVANTREL_BUILD_BENCH=ON
fi
nice -n 10 cmake --build "$dir" -j2 --target vantrel-cli vantrel-yardstick vantrel-practice-forum
# Beside the window's program, where the build puts both.
cli=(--cli "$dir/src/app/vantrel-cli")

scratch="$(mktemp -d /tmp/vantrel-measure-cli.XXXXXX)"
forum_pid="$scratch/forum.pid"
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  scripts/practice-forum-fixture.sh stop - - "$forum_pid" || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 700 "$scratch/runtime" "$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime" XDG_CACHE_HOME="$scratch/cache" XDG_DATA_HOME="$scratch/data" \
  XDG_CONFIG_HOME="$scratch/config" HOME="$scratch/home"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=""
for p in $(seq 18820 2 18898); do
  if ! listening "$p" && ! listening $((p + 1)); then
    port="$p"
    break
  fi
done
[ -n "$port" ] || { echo "$0: no free port pair in 18820-18899 for the practice forum" >&2; exit 1; }
scripts/practice-forum-fixture.sh start "$dir/practice-forum/vantrel-practice-forum" "$port" "$forum_pid"

# Debian's interpreter, with Debian's python3-requests, whatever python3 comes first on PATH.
python=/usr/bin/python3
# The run bounds itself; this bound is for one that does not.
bound=$(((cycles * 15 + idle * 3 + 400) * 2))
code=0
timeout -k 10 "$bound" "$python" scripts/measure-cli.py --base "http://127.0.0.1:$port" --record "$forum_pid.requests" \
  --yardstick "$dir/bench/vantrel-yardstick" --peer scripts/measure-peer.py "${cli[@]}" \
  --cycles "$cycles" --idle-seconds "$idle" --startup-runs "$startups" --log "$scratch/programs.log" || code=$?
if [ "$code" != 0 ]; then
  echo "--- the programs' last lines:" >&2
  tail -n 40 "$scratch/programs.log" >&2 || true
fi
exit "$code"
