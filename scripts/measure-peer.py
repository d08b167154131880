#!/usr/bin/env python3
"""A reply cycle's requests made from Python with requests.Session: the peer
that scripts/measure-cli.sh sets beside the console program and the libcurl
yardstick (bench/yardstick.cpp). It takes the yardstick's options and makes
its requests per cycle: the thread page, the fast reply and, once the reply
is accepted, with --page-before-recommend 1 the page again, then the
recommendation. The yardstick fetches pages as HTTP/1.0, which ends each
page's connection; http.client speaks HTTP/1.1 only, so the peer asks for
the same end with "Connection: close". Pages are searched as bytes, as the
yardstick searches them, without decoding them.

  measure-peer.py --base http://127.0.0.1:PORT [--cycles 30] [--interval-ms 1000]
                  [--user NAME | --cookie TOKEN] [--first-tid N] [--page-before-recommend 1]

Once signed in it prints "peer: N cycles begin"; its CPU (getrusage) counts
from there to the last cycle. The last line is for tools, in the form of the
yardstick's:
  peer-result cycles=N accepted=N recommend_answered=N cpu_ms=X user_ms=X sys_ms=X wall_s=X hwm_kb=N
"""

import argparse
import resource
import sys
import time
from urllib.parse import urlsplit

import requests

AGENT = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"
PASSWORD = "practice"
COOKIE = "vt_auth"


def between(data: bytes, begin: bytes, end: bytes) -> bytes:
    """The bytes between the first `begin` and the next `end` after it; empty when either is missing."""
    b = data.find(begin)
    if b < 0:
        return b""
    start = b + len(begin)
    e = data.find(end, start)
    return b"" if e < 0 else data[start:e]


def peak_rss_kb() -> int:
    # VmHWM, which starts afresh at exec, unlike ru_maxrss, which a large parent shows in.
    with open("/proc/self/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def cpu_ms() -> tuple:
    r = resource.getrusage(resource.RUSAGE_SELF)
    return r.ru_utime * 1000, r.ru_stime * 1000


class Peer:
    def __init__(self, base: str):
        self.base = base
        self.session = requests.Session()
        self.session.headers["User-Agent"] = AGENT
        self.session.trust_env = False  # no proxy from the environment, as the yardstick sets none
        self.failures = 0

    def _send(self, method: str, url: str, **kw) -> bytes:
        try:
            r = self.session.request(method, url, allow_redirects=False, timeout=(10, 30), **kw)
            return r.content
        except requests.RequestException as e:
            self.failures += 1
            print(f"peer: {url.split('?')[0]}: {e}", file=sys.stderr)
            return b""

    def page(self, tid: str) -> bytes:
        return self._send("GET", f"{self.base}/forum.php?mod=viewthread&tid={tid}", headers={"Connection": "close"})

    def sign_in(self, user: str, cookie: str) -> bool:
        if cookie:
            host = urlsplit(self.base).hostname
            self.session.cookies.set(COOKIE, cookie, domain=host, path="/")
        else:
            self._send(
                "POST",
                f"{self.base}/member.php?mod=logging&action=login&loginsubmit=yes",
                data={"username": user, "password": PASSWORD},
            )
        return COOKIE in self.session.cookies


def main() -> int:
    ap = argparse.ArgumentParser(description="The reply cycle's requests with requests.Session.")
    ap.add_argument("--base", required=True)
    ap.add_argument("--cycles", type=int, default=30)
    ap.add_argument("--interval-ms", type=int, default=1000)
    ap.add_argument("--user", default="peer")
    ap.add_argument("--cookie", default="")
    ap.add_argument("--first-tid", type=int, default=950001)
    ap.add_argument("--page-before-recommend", choices=["0", "1"], default="0")
    o = ap.parse_args()
    if o.cycles < 1 or o.interval_ms < 0 or o.first_tid < 1 or not o.user:
        ap.error("cycles and the first thread at least 1, the interval at least 0")
    base = o.base.rstrip("/")

    peer = Peer(base)
    if not peer.sign_in(o.user, o.cookie):
        print(f"peer: not signed in (no {COOKIE} cookie)", file=sys.stderr)
        return 1

    print(f"peer: {o.cycles} cycles begin", flush=True)
    accepted = recommend_answered = scraped = 0
    user0, sys0 = cpu_ms()
    t0 = time.monotonic()
    for i in range(o.cycles):
        tid = str(o.first_tid + i)
        page = peer.page(tid)
        page_tid = between(page, b"tid = parseInt('", b"');</script>")
        posttime = between(page, b'posttime" value="', b'" />')
        formhash = between(page, b"formhash=", b'"')
        fid = between(page, b"&fid=", b'"')
        if page_tid and posttime and formhash and fid:
            scraped += 1
            page_tid_s = page_tid.decode("ascii", "replace")
            text = f"measuring run reply {i + 1} of {o.cycles} on thread {page_tid_s}"
            answer = peer._send(
                "POST",
                f"{base}/forum.php?mod=post&action=reply&fid={fid.decode('ascii', 'replace')}&tid={page_tid_s}"
                "&extra=page=1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1%20",
                data={
                    "message": text,
                    "posttime": posttime,
                    "formhash": formhash,
                    "subject": "  ",
                    "connect_publish_t": "0",
                },
            )
            if b"succeedhandle_fastpost(" in answer:
                accepted += 1
                hash_ = formhash
                if o.page_before_recommend == "1":
                    hash_ = between(peer.page(tid), b"formhash=", b'"')
                said = peer._send(
                    "GET",
                    f"{base}/forum.php?mod=misc&action=recommend&do=add&tid={page_tid_s}"
                    f"&hash={hash_.decode('ascii', 'replace')}"
                    "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content",
                )
                if said:
                    recommend_answered += 1
        if i + 1 < o.cycles:
            time.sleep(o.interval_ms / 1000)
    user1, sys1 = cpu_ms()
    wall = time.monotonic() - t0
    user_ms, sys_ms = user1 - user0, sys1 - sys0
    total = user_ms + sys_ms
    print(
        f"peer: {o.cycles} cycles in {wall:.1f} s: {scraped} pages with the form, {accepted} replies accepted, "
        f"{recommend_answered} recommendations answered, {peer.failures} failed requests"
    )
    print(f"peer: CPU {total:.1f} ms in all, {total / accepted if accepted else 0:.2f} ms per accepted reply")
    print(
        f"peer-result cycles={o.cycles} accepted={accepted} recommend_answered={recommend_answered} "
        f"cpu_ms={total:.3f} user_ms={user_ms:.3f} sys_ms={sys_ms:.3f} wall_s={wall:.3f} hwm_kb={peak_rss_kb()}",
        flush=True,
    )
    return 0 if accepted > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
