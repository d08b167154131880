#!/usr/bin/env python3
"""The measuring run of scripts/measure-cli.sh, which builds the programs,
makes the scratch folders (XDG_* and HOME in the environment) and starts the
practice forum; this script signs in, writes the kept files, runs the three
programs one after another and prints their figures. See the header of
scripts/measure-cli.sh for what is measured and how.

  measure-cli.py --base URL --record FILE --yardstick PATH --peer PATH [--cli PATH]
                 [--cycles 30] [--idle-seconds 20] [--startup-runs 3]
"""

import argparse
import http.client
import os
import re
import signal
import sqlite3
import statistics
import subprocess
import sys
import threading
import time
from urllib.parse import urlsplit

WAIT_LABEL = "等待时间："
BEGIN_LINE = re.compile(r"^(yardstick|peer): \d+ cycles begin$")
TICK = os.sysconf("SC_CLK_TCK")
USER = "measure-cli"
COOKIE = "vt_auth"
KEEP_SECONDS = 30 * 86400
# The browser counts microseconds from 1601-01-01.
EPOCH_OFFSET_SECONDS = 11644473600
# Thread numbers of each program's runs, apart from each other and from the
# built-in list's, as the forum takes one recommendation per user and thread.
YARDSTICK_TIDS = (700001, 900001)  # the quiet window's run, the cycles' run
PEER_TIDS = (750001, 950001)


def fail(text: str) -> None:
    print(f"measure-cli: {text}", file=sys.stderr)
    sys.exit(1)


# ---------------------------------------------------------------------------
# /proc


def cpu_ns(pid: int) -> int:
    """The CPU time of a process, all its threads (ended ones too) and a zombie's, in ns: the process's
    CPU clock (the kernel's make_process_cpuclock of the pid with CPUCLOCK_SCHED); -1 when it is gone.
    It is the sum that /proc/PID/stat splits into utime and stime, there in clock ticks."""
    try:
        return time.clock_gettime_ns(((~pid) << 3) | 2)
    except OSError:
        return -1


def cpu_ticks(pid: int) -> int:
    """utime + stime of a process (a zombie's too), in clock ticks; -1 when it is gone."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as f:
            stat = f.read()
    except OSError:
        return -1
    fields = stat[stat.rfind(")") + 2 :].split()
    return int(fields[11]) + int(fields[12])  # fields 14 and 15 of proc(5), counted from 1


def peak_kb(pid: int) -> int:
    """VmHWM of a live process, in kB; 0 when unreadable (a zombie has none)."""
    try:
        with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def machine_busy_ticks() -> int:
    with open("/proc/stat", encoding="ascii") as f:
        v = [int(x) for x in f.readline().split()[1:9]]
    return sum(v) - v[3] - v[4]  # less idle and iowait


def ms(ticks: float) -> float:
    return ticks * 1000 / TICK


class Child:
    """A program under measurement: its output lines, each with the time it came
    and its CPU at that moment, and the first line that marks where its
    measuring starts; its peak memory, polled while it runs."""

    def __init__(self, name: str, argv: list, log, marker):
        self.name = name
        self.log = log
        self.marker = marker  # a line's test: true for the one that starts the measuring
        self.lines = []
        self.marked = threading.Event()
        self.mark_time = self.mark_ns = self.mark_ticks = self.mark_machine = None
        self.hwm_kb = 0
        self.exec_time = time.monotonic()
        self.proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        self.done = threading.Event()
        self.end_ns = self.end_ticks = self.exit_code = self.end_time = self.end_machine = None
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        threading.Thread(target=self._poll, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            now, spent = time.monotonic(), cpu_ns(self.pid)
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            if not self.marked.is_set() and self.marker(line):
                self.mark_ns = spent
                self.mark_ticks = cpu_ticks(self.pid)
                self.mark_machine = machine_busy_ticks()
                self.mark_time = now
                self.marked.set()
            self.lines.append((now, line, spent))
            self.log.write(f"[{self.name} +{now - self.exec_time:7.3f}] {line}\n")

    def _poll(self):
        while not self.done.is_set():
            kb = peak_kb(self.pid)
            if kb > 0:
                self.hwm_kb = kb
            self.done.wait(0.05)

    def exited(self) -> bool:
        return os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is not None

    def wait_mark(self, timeout: float) -> bool:
        return self.marked.wait(timeout)

    def finish(self, timeout: float) -> bool:
        """Waits for the end; its CPU is read from the zombie before it is reaped. False on a timeout."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            info = os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT)
            if info is not None:
                self.end_time = time.monotonic()
                self.end_ns = cpu_ns(self.pid)
                self.end_ticks = cpu_ticks(self.pid)
                self.end_machine = machine_busy_ticks()
                self.done.set()
                self.exit_code = self.proc.wait()
                self.reader.join(10)  # its last lines
                return True
            time.sleep(0.01)
        return False

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self.done.set()

    def result(self, prefix: str) -> dict:
        """The key=value pairs of its last line that starts with `prefix`."""
        for _, line, _ in reversed(self.lines):
            if line.startswith(prefix + " "):
                return {k: float(v) for k, v in (kv.split("=", 1) for kv in line.split()[1:])}
        return {}


def sleep_until(t: float):
    while True:
        left = t - time.monotonic()
        if left <= 0:
            return
        time.sleep(min(left, 0.5))


# ---------------------------------------------------------------------------
# The forum: sign-in and the record of what it received


def sign_in(base: str) -> str:
    """Signs in as the forum's sign-in page does, with "自动登录", and gives the session cookie's value."""
    u = urlsplit(base)
    conn = http.client.HTTPConnection(u.hostname, u.port, timeout=10)
    body = f"username={USER}&password=practice&cookietime={KEEP_SECONDS}"
    conn.request(
        "POST",
        u.path.rstrip("/") + "/member.php?mod=logging&action=login&loginsubmit=yes",
        body=body,
        headers={"Content-Type": "application/x-www-form-urlencoded"},
    )
    r = conn.getresponse()
    r.read()
    conn.close()
    for name, value in r.getheaders():
        if name.lower() == "set-cookie" and value.startswith(COOKIE + "="):
            return value[len(COOKIE) + 1 :].split(";", 1)[0]
    fail(f"the forum's sign-in set no {COOKIE} cookie (HTTP {r.status})")
    return ""


def requests_in(record: str, start: int, end: int) -> dict:
    """The requests the forum recorded between two offsets of its record, by kind."""
    kinds = {"pages": 0, "replies": 0, "recommendations": 0, "other": 0}
    with open(record, "rb") as f:
        f.seek(start)
        while f.tell() < end:
            head = f.readline()
            if not head:
                break
            line_bytes, body_bytes = (int(x) for x in head.split())
            line = f.read(line_bytes)
            f.read(1 + body_bytes + 1)
            if b"mod=viewthread" in line and line.startswith(b"GET "):
                kinds["pages"] += 1
            elif b"action=reply" in line and line.startswith(b"POST "):
                kinds["replies"] += 1
            elif b"action=recommend" in line:
                kinds["recommendations"] += 1
            else:
                kinds["other"] += 1
    return kinds


def record_size(record: str) -> int:
    return os.path.getsize(record) if os.path.exists(record) else 0


# ---------------------------------------------------------------------------
# The window's kept files, as the console program reads them


def kept_key(name: str) -> str:
    # QSettings' ini form of a key outside ASCII.
    return "".join(c if ord(c) < 0x80 else f"%U{ord(c):04X}" for c in name)


def write_settings(config_home: str, interval: int):
    """settings.ini: 回复速度 `interval` s, 每帖点[支持] on, 每日签到 off (the yardstick does no
    sign-in task), no rest (操作 0), 取信息 at its longest, and reply texts of plain ASCII. Every box
    and check has its key: the console program refuses a file that leaves one out."""
    folder = os.path.join(config_home, "vantrel", "vantrel")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    texts = "\\r\\n".join(f"measuring run reply text number {n} of the console program" for n in range(1, 9))
    lines = [
        "[checks]",
        f"{kept_key('选择框1')}=false",  # 回帖不重复
        f"{kept_key('选择框2')}=true",  # 随机回复内容
        f"{kept_key('选择框3')}=true",  # 每帖点[支持]
        f"{kept_key('选择框4')}=false",  # 每日签到
        f"{kept_key('选择框5')}=true",  # 内存优化, the window's: its first-start value
        "",
        "[numbers]",
        f"{kept_key('编辑框1')}={interval}",  # 回复速度
        f"{kept_key('编辑框3')}=0",  # 操作: no rest
        f"{kept_key('编辑框4')}=120",  # 休息
        f"{kept_key('编辑框6')}=100",  # 取信息
        "",
        "[texts]",
        f'{kept_key("编辑框7")}="@ByteArray({texts})"',
        "",
    ]
    with open(os.path.join(folder, "settings.ini"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def write_cookie_database(data_home: str, host: str, token: str):
    """The browser profile's cookie database with the session cookie, in the columns the program reads."""
    folder = os.path.join(data_home, "vantrel", "vantrel", "browser")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    path = os.path.join(folder, "Cookies")
    if os.path.exists(path):
        os.remove(path)
    now = int(time.time())
    db = sqlite3.connect(path)
    db.execute(
        "CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, path TEXT, "
        "expires_utc INTEGER, is_secure INTEGER, is_httponly INTEGER, encrypted_value BLOB DEFAULT '')"
    )
    db.execute(
        "INSERT INTO cookies VALUES (?, ?, ?, ?, '/', ?, 0, 1, '')",
        (
            (now + EPOCH_OFFSET_SECONDS) * 1000000,
            host,
            COOKIE,
            token,
            (now + KEEP_SECONDS + EPOCH_OFFSET_SECONDS) * 1000000,
        ),
    )
    db.commit()
    db.close()


# ---------------------------------------------------------------------------
# The runs


class Figures:
    def __init__(self, name: str):
        self.name = name
        self.idle_ms = self.idle_s = None  # the quiet window
        self.cycles_ms = self.cycles_s = None  # from the start of the cycles to the end of the process
        self.cycles_stat_ms = None  # the same from /proc/PID/stat, in clock ticks
        self.accepted = 0
        self.hwm_kb = 0
        self.requests = {}
        self.machine_ms = 0.0  # the whole machine's busy CPU during the cycles
        self.note = None  # CPU per cycle with its end left out, and how it is counted

    def idle_rate(self) -> float:  # ms of CPU per second
        return self.idle_ms / self.idle_s if self.idle_s else 0.0

    def gross(self) -> float:
        return self.cycles_ms / self.accepted

    def cycle_seconds(self) -> float:
        return self.cycles_s / self.accepted

    def net(self) -> float:
        return self.gross() - self.idle_rate() * self.cycle_seconds()


def quiet_window(child: Child, idle: int) -> tuple:
    """CPU from 1 s after its mark to `idle` s later, while it waits: (ms, seconds)."""
    if not child.wait_mark(60):
        child.kill()
        fail(f"{child.name} printed no line to start the quiet window from")
    sleep_until(child.mark_time + 1)
    a_t, a = time.monotonic(), cpu_ns(child.pid)
    sleep_until(child.mark_time + 1 + idle)
    b_t, b = time.monotonic(), cpu_ns(child.pid)
    if a < 0 or b < 0 or child.exited():
        fail(f"{child.name} ended within its quiet window")
    return (b - a) / 1e6, b_t - a_t


def cycles_run(child: Child, figures: Figures, cycles: int, record: str, start: int):
    if not child.wait_mark(60) or not child.finish(cycles * 15 + 60):
        child.kill()
        fail(f"{child.name} did not run its {cycles} cycles in time")
    figures.machine_ms = ms(child.end_machine - child.mark_machine)
    figures.cycles_ms = (child.end_ns - child.mark_ns) / 1e6
    figures.cycles_stat_ms = ms(child.end_ticks - child.mark_ticks)
    figures.cycles_s = child.end_time - child.mark_time
    figures.hwm_kb = child.hwm_kb
    figures.requests = requests_in(record, start, record_size(record))


def measure_cli(o, env, log) -> tuple:
    f = Figures("vantrel-cli")
    startups = []
    run = [o.cli, "run", "--forum-base", o.base]
    has_wait = lambda line: WAIT_LABEL in line  # noqa: E731

    # The quiet window: its wait before the first reply, at a longer interval.
    write_settings(env["XDG_CONFIG_HOME"], o.idle_seconds + 2)
    c = Child("cli", run + ["--replies", "1"], log, has_wait)
    f.idle_ms, f.idle_s = quiet_window(c, o.idle_seconds)
    startups.append(("first start", c.mark_time - c.exec_time))
    if not c.finish(120):
        c.kill()
        fail("vantrel-cli did not end after its one reply")
    if c.exit_code != 0:
        fail(f"vantrel-cli run --replies 1 exited with {c.exit_code}")

    # Start-up again, on the files that run left; each ended once it waits.
    for i in range(o.startup_runs):
        c = Child(f"cli start {i + 1}", run + ["--replies", "1"], log, has_wait)
        if not c.wait_mark(60):
            c.kill()
            fail("vantrel-cli printed no line with the wait label")
        startups.append(("again", c.mark_time - c.exec_time))
        c.proc.send_signal(signal.SIGTERM)
        if not c.finish(20):
            c.kill()
            fail("vantrel-cli did not end on SIGTERM")

    write_settings(env["XDG_CONFIG_HOME"], 1)
    start = record_size(o.record)
    c = Child("cli", run + ["--replies", str(o.cycles)], log, has_wait)
    cycles_run(c, f, o.cycles, o.record, start)
    startups.append(("at 1 s", c.mark_time - c.exec_time))
    if c.exit_code != 0:
        fail(f"vantrel-cli run --replies {o.cycles} exited with {c.exit_code}")
    f.accepted = o.cycles  # it ends, with 0, after as many accepted replies
    summary = [spent for _, line, spent in c.lines if "Ended: " in line and spent >= 0]
    if summary:
        f.note = ((summary[-1] - c.mark_ns) / 1e6 / f.accepted, "from its first 等待时间： line to its summary line")
    return f, startups


def measure_fixed(name: str, argv: list, result_prefix: str, tids: tuple, o, token: str, log) -> Figures:
    """The yardstick or the peer: a run of 2 cycles whose wait between them is the quiet window, then the cycles."""
    f = Figures(name)
    common = argv + ["--base", o.base, "--cookie", token, "--page-before-recommend", "1"]
    begins = lambda line: BEGIN_LINE.match(line) is not None  # noqa: E731
    c = Child(name, common + ["--cycles", "2", "--interval-ms", str((o.idle_seconds + 2) * 1000),
                              "--first-tid", str(tids[0])], log, begins)
    f.idle_ms, f.idle_s = quiet_window(c, o.idle_seconds)
    if not c.finish(60) or c.exit_code != 0:
        c.kill()
        fail(f"{name}: its run of 2 cycles did not end well")

    start = record_size(o.record)
    c = Child(name, common + ["--cycles", str(o.cycles), "--interval-ms", "1000", "--first-tid", str(tids[1])],
              log, begins)
    cycles_run(c, f, o.cycles, o.record, start)
    own = c.result(result_prefix)
    if c.exit_code != 0 or not own:
        fail(f"{name} exited with {c.exit_code}")
    f.accepted = int(own["accepted"])
    f.note = (own["cpu_ms"] / max(1, f.accepted), "its own count, from the first cycle to the last")
    return f


# ---------------------------------------------------------------------------
# The figures


def ratio_line(what: str, a: float, b: float, goal: str, limit: float) -> str:
    if b <= 0:
        return f"  {what}: no ratio (the second figure is {b:.2f})"
    r = a / b
    return f"  {what}: {r:.2f}x (goal: {goal}) {'within' if r <= limit else 'over'} the goal"


def report(o, figures: list, startups: list):
    print(f"\nmeasure-cli summary: {o.cycles} reply cycles at a 1 s interval with 每帖点[支持], against {o.base}")
    print(f"  load average at the end: {open('/proc/loadavg').read().strip()}")
    print(
        f"\n  {'':14}{'CPU/cycle gross':>16}{'net':>10}{'idle rate':>12}{'core while waiting':>20}"
        f"{'peak memory':>13}{'cycle':>8}"
    )
    for f in figures:
        print(
            f"  {f.name:14}{f.gross():13.2f} ms{f.net():7.2f} ms{f.idle_rate():7.3f} ms/s"
            f"{f.idle_rate() / 10:19.3f}%{f.hwm_kb / 1024:10.1f} MB{f.cycle_seconds():7.2f}s"
        )
    print(
        "  gross from /proc/PID/stat (utime + stime, in ticks of "
        + f"{1000 / TICK:.0f} ms, over the same window): "
        + ", ".join(f"{f.name} {f.cycles_stat_ms / f.accepted:.2f} ms" for f in figures)
    )
    print("\n  requests the forum received per accepted cycle (pages, replies, recommendations, other):")
    for f in figures:
        r = f.requests
        n = f.accepted
        print(
            f"    {f.name:14}{r['pages'] / n:.2f}, {r['replies'] / n:.2f}, {r['recommendations'] / n:.2f}, "
            f"{r['other'] / n:.2f}  ({f.accepted} accepted in {f.cycles_s:.1f} s)"
        )
    print("\n  the rest of the machine during the cycles (all cores, less the measured program), share of a core:")
    for f in figures:
        print(f"    {f.name:14}{max(0.0, f.machine_ms - f.cycles_ms) / f.cycles_s / 10:.1f}%")
    print("\n  CPU per accepted cycle with the program's end left out:")
    for f in figures:
        if f.note:
            print(f"    {f.name:14}{f.note[0]:5.2f} ms  ({f.note[1]})")
    by = {f.name: f for f in figures}
    cli, yard, peer = by["vantrel-cli"], by["yardstick"], by["python peer"]
    waits = [w for _, w in startups]
    print("\n  start-up of vantrel-cli (exec to its first line with 等待时间：), 10,234 threads in the built-in list:")
    print("    " + ", ".join(f"{w:.3f} s ({what})" for what, w in startups))
    print(f"    median {statistics.median(waits):.3f} s, longest {max(waits):.3f} s")
    print("\n  against the goals:")
    print(ratio_line("CPU net per cycle, vantrel-cli / yardstick", cli.net(), yard.net(), "at most 1.5x", 1.5))
    print(ratio_line("CPU net per cycle, vantrel-cli / python peer", cli.net(), peer.net(), "at most 1x", 1.0))
    print(f"  CPU gross per cycle, vantrel-cli / yardstick: {cli.gross() / yard.gross():.2f}x, / python peer: "
          f"{cli.gross() / peer.gross():.2f}x")
    print(ratio_line("peak memory, vantrel-cli / python peer", cli.hwm_kb, peer.hwm_kb, "at most 1x", 1.0))
    print(
        f"  start-up to the first 等待时间： line, longest: {max(waits):.3f} s (goal: under 0.5 s) "
        f"{'within' if max(waits) < 0.5 else 'over'} the goal"
    )


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--base", required=True)
    ap.add_argument("--record", required=True)
    ap.add_argument("--yardstick", required=True)
    ap.add_argument("--peer", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--cycles", type=int, default=30)
    ap.add_argument("--idle-seconds", type=int, default=20)
    ap.add_argument("--startup-runs", type=int, default=3)
    ap.add_argument("--log", required=True)
    o = ap.parse_args()
    env = os.environ

    token = sign_in(o.base)
    write_cookie_database(env["XDG_DATA_HOME"], urlsplit(o.base).hostname, token)
    figures = []
    startups = []
    with open(o.log, "w", encoding="utf-8", buffering=1) as log:
        print(f"measure-cli: vantrel-cli, a quiet window of {o.idle_seconds} s, start-ups, {o.cycles} cycles",
              flush=True)
        f, startups = measure_cli(o, env, log)
        figures.append(f)
        print(f"measure-cli: the yardstick, a quiet window of {o.idle_seconds} s, {o.cycles} cycles", flush=True)
        figures.append(measure_fixed("yardstick", [o.yardstick], "yardstick-result", YARDSTICK_TIDS, o, token, log))
        print(f"measure-cli: the python peer, a quiet window of {o.idle_seconds} s, {o.cycles} cycles", flush=True)
        figures.append(
            measure_fixed("python peer", [sys.executable, o.peer], "peer-result", PEER_TIDS, o, token, log)
        )
    report(o, figures, startups)
    return 0


if __name__ == "__main__":
    sys.exit(main())
