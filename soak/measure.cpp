// Measuring run (scripts/measure.sh): what the whole program costs per reply
// cycle, set against a yardstick that makes the same requests with plain
// libcurl (bench/yardstick.cpp).
//
// The program runs in this process as it does on its own (window, browser,
// cookie bridge, bot, the scene rendering chosen as main() chooses it); the
// practice forum runs in a forked child so that its CPU is apart. With
// --tls-cert and --tls-key a TLS front (socat, a child of its own, and the
// process it forks for each connection) stands before the forum with that
// certificate, and the program's forum address and the yardstick's are
// https://127.0.0.1:PORT of the front; whoever starts the run makes both trust
// the certificate (scripts/measure.sh --tls). The run:
//   1. start-up, then a sign-in on the forum's page inside the browser, and
//      with --log-rows N as many rows in the log (a program that has run a
//      while: its log's scroll bar has come to its shortest handle);
//   2. --settle-seconds of quiet, then --idle-seconds measured before 启动;
//   3. 回复速度 1 s, 每帖点[支持] on, 操作 = CYCLES and 休息 = --rest-seconds,
//      then 启动: the cycles run until the rest begins;
//   4. the rest, measured from 1 s after it began to 1 s before its end, then 暂停;
//   5. the yardstick, spawned against the same forum for as many cycles; then
//      again making the program's four requests (--page-before-recommend).
// CPU is user + system time: of this process (the window's thread, the bot's
// workers and the browser's own threads in the program's process) from
// getrusage, the same figure as utime + stime in /proc/self/stat but finer;
// of its descendants (the browser's processes; the forum child, the yardstick
// and the TLS front left out, each with what it forks), of the TLS front and
// of the X server when it is ours (a sibling started by scripts/gui-session.sh)
// from /proc/PID/stat, in clock ticks. Each figure is the difference between
// snapshots at the edges of a window; nothing samples in between. PSS is the
// sum of Pss in /proc/PID/smaps_rollup over this process and the browser's
// processes.
//
// The main process's CPU per accepted cycle is printed gross and net: net is
// gross less what the process spends only waiting, its rate while idle before
// 启动 (ms per second) times a cycle's length (the cycles' seconds over the
// accepted cycles). For the cycles and for the yardstick the forum's record
// gives the requests and the distinct connections they came on; HTTP/1.0
// requests and those with "Connection: close" end theirs, so the requests per
// connection are printed in all and for the HTTP/1.1 requests that keep theirs
// open.
//
//   vantrel-measure --cycles N --yardstick PATH [--settle-seconds 10]
//                   [--idle-seconds 20] [--rest-seconds 30]
//                   [--tls-cert PEM --tls-key PEM] [--log-rows N]
#include "net/cookie_store.h"
#include "soak/setting_box.h"
#include "soak/soak_common.h"
#include "ui/application.h"
#include "ui/browser_pane.h"
#include "ui/control_name.h"
#include "ui/log_panel.h"
#include "ui/rendering.h"
#include "ui/settings_panel.h"

#include <QLineEdit>

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace vantrel::soak;
using vantrel::ui::ControlName;
using namespace vantrel::controls;

const char* const kProgramUser = "measure-program";
const char* const kYardstickUser = "measure-yardstick";
const char* const kYardstickFirstTid = "900001";
const char* const kYardstick4User = "measure-yardstick4";
const char* const kYardstick4FirstTid = "950001";

struct Options {
  int cycles = 30;
  int settleSeconds = 10;
  int idleSeconds = 20;
  int restSeconds = 30;
  int logRows = 0;
  std::string yardstick;
  std::string tlsCert, tlsKey;  // both set: the run goes over TLS, through a front with this certificate
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--cycles")
      o.cycles = std::atoi(v);
    else if (a == "--settle-seconds")
      o.settleSeconds = std::atoi(v);
    else if (a == "--idle-seconds")
      o.idleSeconds = std::atoi(v);
    else if (a == "--rest-seconds")
      o.restSeconds = std::atoi(v);
    else if (a == "--yardstick")
      o.yardstick = v;
    else if (a == "--log-rows")
      o.logRows = std::atoi(v);
    else if (a == "--tls-cert")
      o.tlsCert = v;
    else if (a == "--tls-key")
      o.tlsKey = v;
    else
      return false;
  }
  if (o.tlsCert.empty() != o.tlsKey.empty()) return false;
  // 操作 takes up to 100; a rest under 5 s leaves nothing to measure between its edges.
  return o.cycles >= 1 && o.cycles <= 100 && o.settleSeconds >= 0 && o.idleSeconds >= 1 && o.restSeconds >= 5 &&
         o.restSeconds <= 400 && o.logRows >= 0 && o.logRows <= 10000 && !o.yardstick.empty();
}

// ---------------------------------------------------------------------------
// CPU and memory from /proc.

// utime + stime (and, with children, cutime + cstime) of a /proc/.../stat file, in clock ticks; -1 when unreadable.
long StatTicks(const std::string& statPath, bool withChildren) {
  const std::string stat = ReadFirstLine(statPath);
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 > stat.size()) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  long sum = 0;
  // Fields counted from 1 as in proc(5); the text after ')' starts at field 3.
  for (int i = 3; i <= 17 && in >> field; ++i) {
    if (i == 14 || i == 15 || (withChildren && (i == 16 || i == 17))) sum += std::atol(field.c_str());
  }
  return sum;
}

// Pss and Rss of a process, in kB, from its smaps_rollup.
std::pair<long, long> PssRssKb(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/smaps_rollup";
  return {StatusField(path, "Pss"), StatusField(path, "Rss")};
}

// Busy and all clock ticks of the whole machine (every core), from /proc/stat.
std::pair<long, long> MachineTicks() {
  std::istringstream in(ReadFirstLine("/proc/stat"));
  std::string cpu;
  in >> cpu;
  long v[8] = {};
  for (long& x : v) in >> x;
  const long idle = v[3] + v[4];  // idle, iowait
  long all = 0;
  for (long x : v) all += x;
  return {all - idle, all};
}

// The X server this run draws on when it is ours: Xvfb started beside this
// process by the same parent. -1 when there is none.
pid_t OwnXServer() {
  std::vector<pid_t> siblings;
  const std::string task = "/proc/" + std::to_string(getppid()) + "/task/";
  for (const std::string& tid : DirEntries(task)) {
    std::ifstream in(task + tid + "/children");
    pid_t child;
    while (in >> child) siblings.push_back(child);
  }
  for (pid_t p : siblings) {
    if (ReadFirstLine("/proc/" + std::to_string(p) + "/comm") == "Xvfb") return p;
  }
  return -1;
}

double RusageMs(int who) {
  rusage r{};
  getrusage(who, &r);
  auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000;
  };
  return ms(r.ru_utime) + ms(r.ru_stime);
}

// Time a thread has run, in nanoseconds (the first field of its schedstat); -1 when unreadable.
long long ThreadRunNs(const std::string& taskDir, long long* slices = nullptr) {
  // schedstat: time on a core, time waiting for one, and the number of times it got one.
  std::ifstream in(taskDir + "/schedstat");
  long long ns = -1, waited = 0, runs = 0;
  in >> ns >> waited >> runs;
  if (slices != nullptr) *slices = runs;
  return ns;
}

// The process's own figures come from getrusage: the same utime + stime as
// /proc/self/stat, in microseconds rather than clock ticks. The threads' come
// from their schedstat, in nanoseconds; the other processes' from
// /proc/PID/stat, in clock ticks.
struct Snapshot {
  Clock::time_point at;
  double mainMs = 0;                   // this process
  double mainChildrenMs = 0;           // its reaped children: browser processes that ended
  std::map<pid_t, long> browser;       // each browser process with its own reaped children, in ticks
  std::map<pid_t, long long> threads;  // each live thread of this process, in ns
  std::map<pid_t, std::string> threadName;
  long long windowRuns = 0;  // how often the window's thread got a core: its wake-ups
  long x = 0, forum = 0;
  long front = 0;  // the TLS front and the processes it forked for connections, in ticks
  long machineBusy = 0, machineAll = 0;
};

// Every process below this one is the browser's, except the forum, the
// yardstick and the TLS front, each left out with whatever it forks.
class Meter {
 public:
  Meter(pid_t forum, pid_t x) : forum_(forum), x_(x) { excluded_.insert(forum); }
  void Exclude(pid_t pid) { excluded_.insert(pid); }
  void SetFront(pid_t pid) {
    front_ = pid;
    Exclude(pid);
  }
  pid_t x() const { return x_; }

  std::vector<pid_t> BrowserProcesses() const {
    std::vector<pid_t> out;
    Descendants(getpid(), out, excluded_);
    return out;
  }

  // The front with what its ended processes used, and each of its live processes with theirs.
  long FrontTicks() const {
    if (front_ <= 0) return 0;
    std::vector<pid_t> pids{front_};
    Descendants(front_, pids);
    long sum = 0;
    for (pid_t p : pids) sum += std::max(0L, StatTicks("/proc/" + std::to_string(p) + "/stat", true));
    return sum;
  }

  Snapshot Take() const {
    Snapshot s;
    s.at = Clock::now();
    const std::string self = "/proc/" + std::to_string(getpid());
    s.mainMs = RusageMs(RUSAGE_SELF);
    s.mainChildrenMs = RusageMs(RUSAGE_CHILDREN);
    // The forum child and the yardstick are reaped only at the end, after every window.
    for (pid_t p : BrowserProcesses()) {
      const long t = StatTicks("/proc/" + std::to_string(p) + "/stat", true);
      if (t >= 0) s.browser[p] = t;
    }
    for (const std::string& tid : DirEntries(self + "/task")) {
      const pid_t id = std::atoi(tid.c_str());
      long long runs = 0;
      const long long t = ThreadRunNs(self + "/task/" + tid, &runs);
      if (id == getpid()) s.windowRuns = runs;
      if (t < 0) continue;
      s.threads[id] = t;
      s.threadName[id] = id == getpid() ? std::string("window thread") : ReadFirstLine(self + "/task/" + tid + "/comm");
    }
    if (x_ > 0) s.x = StatTicks("/proc/" + std::to_string(x_) + "/stat", false);
    s.forum = StatTicks("/proc/" + std::to_string(forum_) + "/stat", false);
    s.front = FrontTicks();
    std::tie(s.machineBusy, s.machineAll) = MachineTicks();
    return s;
  }

 private:
  pid_t forum_, x_;
  pid_t front_ = -1;
  std::set<pid_t> excluded_;
};

// CPU between two snapshots, in milliseconds.
struct Usage {
  double seconds = 0;
  double main = 0, browser = 0, x = 0, forum = 0, front = 0;
  double machineBusy = 0;  // every process on the machine, all cores
  int browserEnded = 0;    // browser processes seen at the start and gone at the end: their last part is missing
  std::vector<std::pair<std::string, double>> byThread;  // this process by thread name, heaviest first
  double endedThreads = 0;                               // threads that ended within the window
  double windowRuns = 0;                                 // times the window's thread got a core
};

double TicksToMs(long ticks) { return static_cast<double>(ticks) * 1000 / static_cast<double>(sysconf(_SC_CLK_TCK)); }

Usage Between(const Snapshot& a, const Snapshot& b) {
  Usage u;
  u.seconds = std::chrono::duration<double>(b.at - a.at).count();
  u.main = b.mainMs - a.mainMs;
  long browser = 0;
  for (const auto& [pid, t] : b.browser) {
    const auto was = a.browser.find(pid);
    browser += t - (was == a.browser.end() ? 0 : was->second);
  }
  for (const auto& [pid, t] : a.browser) u.browserEnded += b.browser.count(pid) == 0;
  u.browser = TicksToMs(browser) + (b.mainChildrenMs - a.mainChildrenMs);
  u.x = TicksToMs(b.x - a.x);
  u.forum = TicksToMs(b.forum - a.forum);
  u.front = TicksToMs(b.front - a.front);
  u.machineBusy = TicksToMs(b.machineBusy - a.machineBusy);
  std::map<std::string, double> byName;
  double live = 0;
  for (const auto& [tid, t] : b.threads) {
    const auto was = a.threads.find(tid);
    const double d = static_cast<double>(t - (was == a.threads.end() ? 0 : was->second)) / 1e6;
    live += d;
    byName[b.threadName.at(tid)] += d;
  }
  u.endedThreads = std::max(0.0, u.main - live);
  u.windowRuns = static_cast<double>(b.windowRuns - a.windowRuns);
  for (const auto& [name, ms] : byName) u.byThread.emplace_back(name, ms);
  std::sort(u.byThread.begin(), u.byThread.end(), [](const auto& l, const auto& r) { return l.second > r.second; });
  return u;
}

// Pss shares each page among the processes that map it, other programs'
// included: other Qt and browser processes on the machine lower it. Rss
// counts every mapped page in full, in each process.
struct Pss {
  long mainKb = 0, browserKb = 0, rssKb = 0;
  int browserProcesses = 0;
};

Pss TreePss(const Meter& meter) {
  Pss p;
  std::tie(p.mainKb, p.rssKb) = PssRssKb(getpid());
  for (pid_t b : meter.BrowserProcesses()) {
    const auto [pss, rss] = PssRssKb(b);
    p.browserKb += pss;
    p.rssKb += rss;
    ++p.browserProcesses;
  }
  return p;
}

// The text followed by blanks up to `columns` columns on a terminal, where a
// Chinese character takes two.
std::string PadRight(const std::string& text, int columns) {
  int width = 0;
  for (const unsigned char c : text) {
    if (c < 0x80)
      width += 1;
    else if (c >= 0xE0)
      width += 2;  // a three-byte sequence: the CJK characters used here
    else if (c >= 0xC0)
      width += 1;
  }
  return text + std::string(static_cast<std::size_t>(std::max(1, columns - width)), ' ');
}

std::string LoadAverage() { return ReadFirstLine("/proc/loadavg"); }

// ---------------------------------------------------------------------------
// Waiting on the window's thread while its events go on.

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// Polls done every pollMs until it holds; false after timeoutMs.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs, int pollMs = 100) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= end) return false;
    Wait(pollMs);
  }
  return true;
}

bool HasSession() {
  for (const auto& c : vantrel::net::CookieStore::Instance().All()) {
    if (c.name == "vt_auth") return true;
  }
  return false;
}

// Signs in as a user does: the forum's sign-in form inside the embedded browser.
bool SignInThroughTheBrowser(QWebEngineView* view, const std::string& base, const char* user) {
  // Start-up's last step points the browser at the forum; the sign-in page goes after it.
  if (!WaitUntil([&] { return !view->url().isEmpty(); }, 30000)) return false;
  view->setUrl(QUrl(QString::fromStdString(base) + QStringLiteral("/member.php?mod=logging&action=login")));
  bool formThere = false;
  const bool shown = WaitUntil(
      [&] {
        view->page()->runJavaScript(
            QStringLiteral("location.href.indexOf('mod=logging') >= 0 && !!(document.forms[0] && "
                           "document.forms[0].username)"),
            [&formThere](const QVariant& v) { formThere = v.toBool(); });
        return formThere;
      },
      30000, 200);
  if (!shown) return false;
  view->page()->runJavaScript(QStringLiteral("var f = document.forms[0];"
                                             "f.username.value = '%1'; f.password.value = 'practice'; f.submit();")
                                  .arg(QString::fromUtf8(user)));
  return WaitUntil(HasSession, 30000);
}

// The yardstick's last line, "yardstick-result key=value ...".
std::map<std::string, double> ParseResult(const std::string& output) {
  std::map<std::string, double> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("yardstick-result ", 0) != 0) continue;
    std::istringstream in(line.substr(17));
    std::string kv;
    while (in >> kv) {
      const std::size_t eq = kv.find('=');
      if (eq != std::string::npos) values[kv.substr(0, eq)] = std::atof(kv.c_str() + eq + 1);
    }
  }
  return values;
}

// Ends the browser's processes by their ids, bounded, so that none outlives
// the run. The browser starts a helper process again when one ends, so the
// round repeats until none is left.
void EndBrowserProcesses(const Meter& meter) {
  auto alive = [](pid_t p) {
    waitpid(p, nullptr, WNOHANG);  // reaps the ones that are our children
    const std::string stat = ReadFirstLine("/proc/" + std::to_string(p) + "/stat");
    const std::size_t close = stat.rfind(')');
    return !stat.empty() && close != std::string::npos && stat.compare(close + 2, 1, "Z") != 0;
  };
  for (int round = 0; round < 50; ++round) {
    std::vector<pid_t> pids = meter.BrowserProcesses();
    pids.erase(std::remove_if(pids.begin(), pids.end(), [&](pid_t p) { return !alive(p); }), pids.end());
    if (pids.empty()) return;
    for (pid_t p : pids) kill(p, round < 10 ? SIGTERM : SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// ---------------------------------------------------------------------------
// The TLS front: socat, which forks a process for each client connection that
// opens a connection of its own to the forum, so that the forum sees one
// connection for each TLS connection of the client.

// Whether something listens on 127.0.0.1:port, from /proc/net/tcp.
bool Listening(uint16_t port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);  // the column names
  char want[16];
  std::snprintf(want, sizeof want, "0100007F:%04X", port);  // the address as the kernel prints it on this machine
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == want && state == "0A") return true;  // 0A: listening
  }
  return false;
}

// A port of 127.0.0.1 that nothing uses now, or 0.
uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

class TlsFront {
 public:
  // Starts socat on a free port before the forum at forumBase and waits until
  // it listens. Call it before any thread exists: it forks.
  bool Start(const std::string& forumBase, const std::string& cert, const std::string& key) {
    const uint16_t port = FreePort();
    if (port == 0) return false;
    const std::string listen = "OPENSSL-LISTEN:" + std::to_string(port) +
                               ",bind=127.0.0.1,reuseaddr,fork,cert=" + cert + ",key=" + key + ",verify=0";
    const std::string to = "TCP:127.0.0.1:" + forumBase.substr(forumBase.rfind(':') + 1);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // It ends with this process, however that ends.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      execlp("socat", "socat", listen.c_str(), to.c_str(), static_cast<char*>(nullptr));
      std::fprintf(stderr, "measure: socat: %s\n", std::strerror(errno));
      _exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      if (Listening(port)) {
        base_ = "https://127.0.0.1:" + std::to_string(port);
        return true;
      }
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Stop();
    return false;
  }

  // The processes it forked for connections end with their connections.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    bool reaped = false;
    for (int i = 0; i < 50 && !(reaped = waitpid(pid_, nullptr, WNOHANG) == pid_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!reaped) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid() const { return pid_; }
  const std::string& base() const { return base_; }

 private:
  pid_t pid_ = -1;
  std::string base_;
};

double Share(double ms, double seconds) { return seconds > 0 ? ms / (seconds * 10) : 0; }  // % of one core

[[noreturn]] void Fail(ForumProcess& forum, const Meter& meter, const char* what) {
  std::fprintf(stderr, "measure: %s\n", what);
  std::fflush(nullptr);
  forum.Stop();
  EndBrowserProcesses(meter);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(
        stderr,
        "usage: vantrel-measure --cycles N(1-100) --yardstick PATH [--settle-seconds 10] "
        "[--idle-seconds 20] [--rest-seconds 30(5-400)] [--tls-cert PEM --tls-key PEM] [--log-rows N(0-10000)]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string loadBefore = LoadAverage();
  // Browser processes whose parent ends come to this process, which reaps them
  // at the end, and their CPU stays counted.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  // Before any thread exists: the forum goes into its own process.
  ForumProcess forum;
  if (!forum.Start()) {
    std::fprintf(stderr, "measure: the practice forum did not start\n");
    return 1;
  }

  // Over TLS the program and the yardstick reach the forum through the front only.
  TlsFront front;
  const bool tls = !opt.tlsCert.empty();
  if (tls && !front.Start(forum.base(), opt.tlsCert, opt.tlsKey)) {
    std::fprintf(stderr, "measure: the TLS front (socat) did not start\n");
    forum.Stop();
    return 1;
  }
  const std::string base = tls ? front.base() : forum.base();

  Meter meter(forum.pid(), OwnXServer());
  if (tls) meter.SetFront(front.pid());

  // Bounded whatever happens: start-up, every wait below with its own limit, and the yardstick.
  const int limitSeconds =
      120 + opt.settleSeconds + opt.idleSeconds + opt.cycles * 10 + opt.restSeconds + 2 * (opt.cycles * 5 + 60);
  std::mutex doneMu;
  std::condition_variable doneCv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(doneMu);
    if (!doneCv.wait_for(lock, std::chrono::seconds(limitSeconds), [&] { return done; })) {
      std::fprintf(stderr, "measure: not done after %d s; stopped\n", limitSeconds);
      std::fflush(nullptr);
      EndBrowserProcesses(meter);
      _exit(3);
    }
  });
  watchdog.detach();

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vantrel"));
  QApplication::setOrganizationName(QStringLiteral("vantrel"));
  QApplication::setQuitOnLastWindowClosed(false);

  const bool softwareScene = vantrel::ui::ChooseSceneRendering();
  vantrel::ui::Settings settings;
  settings.forumBase = QString::fromStdString(base);
  settings.makerSite = QString::fromStdString(forum.maker());
  vantrel::ui::Application app(settings);
  vantrel::ui::MainWindow& window = app.window();
  bool listLoaded = false;
  QObject::connect(&window, &vantrel::ui::MainWindow::threadListLoaded, &window, [&] { listLoaded = true; });
  const auto started = Clock::now();
  app.Start();

  auto* startButton = window.findChild<QPushButton*>(ControlName(kStartButton));
  auto* pauseButton = window.findChild<QPushButton*>(ControlName(kPauseButton));
  auto* recommend = window.findChild<QCheckBox*>(ControlName(kRecommendCheck));
  if (startButton == nullptr || pauseButton == nullptr || recommend == nullptr ||
      window.browserPane().view() == nullptr)
    Fail(forum, meter, "the window lacks 按钮1, 按钮2, 选择框3 or its browser");

  std::printf("measure: %d reply cycles against %s, program pid %d, forum pid %d, X server %s\n", opt.cycles,
              base.c_str(), static_cast<int>(getpid()), static_cast<int>(forum.pid()),
              meter.x() > 0 ? ("pid " + std::to_string(meter.x())).c_str() : "not ours (not measured)");
  if (tls)
    std::printf("measure: over TLS: socat (pid %d) before the forum at %s\n", static_cast<int>(front.pid()),
                forum.base().c_str());
  std::printf("measure: browser scene drawn %s\n", softwareScene ? "in software" : "by OpenGL");

  if (!WaitUntil([&] { return listLoaded; }, 60000)) Fail(forum, meter, "the built-in thread list did not load");
  if (!SignInThroughTheBrowser(window.browserPane().view(), base, kProgramUser))
    Fail(forum, meter, "the sign-in through the browser did not give a session");
  std::printf("measure: list loaded and signed in through the browser after %.1f s; %d s to settle, then %d s idle\n",
              std::chrono::duration<double>(Clock::now() - started).count(), opt.settleSeconds, opt.idleSeconds);
  for (int i = 1; i <= opt.logRows; ++i)
    window.logPanel().AddRow(base + "/forum.php?mod=viewthread&tid=" + std::to_string(800000 + i), "measure",
                             "回帖成功");
  if (opt.logRows > 0) std::printf("measure: %d rows in the log before 启动\n", opt.logRows);
  Wait(opt.settleSeconds * 1000);

  // Idle, before 启动.
  const Snapshot idleStart = meter.Take();
  Wait(opt.idleSeconds * 1000);
  const Snapshot idleEnd = meter.Take();

  // The settings a user would type, then 启动.
  vantrel::soak::SettingBox(window, vantrel::bot::SettingId::kReplyInterval)->setText(QStringLiteral("1"));
  vantrel::soak::SettingBox(window, vantrel::bot::SettingId::kRestAfter)
      ->setText(QString::fromStdString(std::to_string(opt.cycles)));
  vantrel::soak::SettingBox(window, vantrel::bot::SettingId::kRestLength)
      ->setText(QString::fromStdString(std::to_string(opt.restSeconds)));
  if (!recommend->isChecked()) recommend->click();
  const ForumCounts countsBefore = forum.Counts();
  const UserCounts userBefore = forum.User(kProgramUser);
  bool resting = false;
  QEventLoop cyclesLoop;
  QObject::connect(&window, &QWidget::windowTitleChanged, &cyclesLoop, [&](const QString& title) {
    if (title.endsWith(QStringLiteral(" - 休息中"))) {
      resting = true;
      cyclesLoop.quit();
    }
  });
  QTimer::singleShot(opt.cycles * 10000 + 60000, &cyclesLoop, &QEventLoop::quit);
  const Snapshot cyclesStart = meter.Take();
  QTest::mouseClick(startButton, Qt::LeftButton);
  cyclesLoop.exec();
  if (!resting) Fail(forum, meter, "the rest did not begin in time");
  const auto restBegan = Clock::now();
  std::printf("measure: the rest began %.1f s after 启动\n",
              std::chrono::duration<double>(restBegan - cyclesStart.at).count());
  // The last cycle's row and repaint belong to the cycles.
  Wait(1000);
  const Snapshot cyclesEnd = meter.Take();
  const ForumCounts countsAfter = forum.Counts();
  const UserCounts userAfter = forum.User(kProgramUser);
  const Pss pssCycles = TreePss(meter);

  // The rest, to a second before its end; then 暂停 so that no cycle follows.
  const Snapshot restStart = meter.Take();
  const auto restMeasureEnd = restBegan + std::chrono::seconds(opt.restSeconds - 1);
  Wait(std::max(0, static_cast<int>(
                       std::chrono::duration_cast<std::chrono::milliseconds>(restMeasureEnd - Clock::now()).count())));
  const Snapshot restEnd = meter.Take();
  const bool stillResting = window.windowTitle().endsWith(QStringLiteral(" - 休息中"));
  const Pss pssRest = TreePss(meter);
  QTest::mouseClick(pauseButton, Qt::LeftButton);

  // A yardstick against the same forum, for as many cycles at the same interval.
  auto runYardstick = [&](const char* user, const char* firstTid, bool pageBeforeRecommend, std::string& out) {
    QProcess yard;
    yard.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{QStringLiteral("--base"),    QString::fromStdString(base),    QStringLiteral("--cycles"),
                     QString::number(opt.cycles), QStringLiteral("--interval-ms"), QStringLiteral("1000"),
                     QStringLiteral("--user"),    QString::fromUtf8(user),         QStringLiteral("--first-tid"),
                     QString::fromUtf8(firstTid)};
    if (pageBeforeRecommend) args << QStringLiteral("--page-before-recommend") << QStringLiteral("1");
    yard.start(QString::fromStdString(opt.yardstick), args);
    if (!yard.waitForStarted(10000)) Fail(forum, meter, "the yardstick did not start");
    meter.Exclude(static_cast<pid_t>(yard.processId()));
    QEventLoop yardLoop;
    QObject::connect(&yard, &QProcess::finished, &yardLoop, &QEventLoop::quit);
    QTimer::singleShot(opt.cycles * 5000 + 60000, &yardLoop, &QEventLoop::quit);
    if (yard.state() != QProcess::NotRunning) yardLoop.exec();
    if (yard.state() != QProcess::NotRunning) {
      yard.kill();
      yard.waitForFinished(5000);
      Fail(forum, meter, "the yardstick did not end in time");
    }
    out = yard.readAllStandardOutput().toStdString();
    const std::string err = yard.readAllStandardError().toStdString();
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
  };
  std::printf("measure: the yardstick, %d cycles\n", opt.cycles);
  const ForumCounts countsYardBefore = forum.Counts();
  const Snapshot yardStart = meter.Take();
  std::string yardOut;
  runYardstick(kYardstickUser, kYardstickFirstTid, false, yardOut);
  const Snapshot yardEnd = meter.Take();
  const ForumCounts countsYardAfter = forum.Counts();
  const UserCounts yardUser = forum.User(kYardstickUser);
  const ConnectionCounts connCycles = forum.Connections(countsBefore, countsAfter);
  const ConnectionCounts connYard = forum.Connections(countsYardBefore, countsYardAfter);
  std::printf("measure: the yardstick making the program's four requests, %d cycles\n", opt.cycles);
  std::string yard4Out;
  runYardstick(kYardstick4User, kYardstick4FirstTid, true, yard4Out);
  const std::map<std::string, double> yard4Result = ParseResult(yard4Out);
  const std::map<std::string, double> yardResult = ParseResult(yardOut);
  const std::string loadAfter = LoadAverage();

  // ---------------------------------------------------------------------------
  const Usage idle = Between(idleStart, idleEnd);
  const Usage cycles = Between(cyclesStart, cyclesEnd);
  const Usage rest = Between(restStart, restEnd);
  const Usage yardRun = Between(yardStart, yardEnd);
  const long accepted = userAfter.posts - userBefore.posts;
  const long recommended = userAfter.recommendations - userBefore.recommendations;
  const double perCycle = accepted > 0 ? 1.0 / static_cast<double>(accepted) : 0;
  const double yardAccepted = yardResult.count("accepted") ? yardResult.at("accepted") : 0;
  const double yardMs = yardAccepted > 0 ? yardResult.at("cpu_ms") / yardAccepted : 0;
  const double mainMs = cycles.main * perCycle;
  // Net: what the main process spends at rest (its rate while idle before 启动)
  // over the length of a cycle, taken off the gross figure.
  const double idleMsPerSecond = idle.seconds > 0 ? idle.main / idle.seconds : 0;
  const double cycleSeconds = cycles.seconds * perCycle;
  const double netMainMs = mainMs - idleMsPerSecond * cycleSeconds;
  const double browserMs = cycles.browser * perCycle;
  const int cores = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
  auto others = [&](const Usage& u) {
    // Everything else on the machine (other users' builds, say), as % of one core.
    return Share(u.machineBusy - u.main - u.browser - u.x - u.forum - u.front, u.seconds);
  };

  std::printf("\nmeasure summary: %d reply cycles at a 1 s interval over %s, 每帖点[支持] on, then a %d s rest\n",
              opt.cycles, tls ? "TLS" : "plain HTTP", opt.restSeconds);
  if (opt.logRows > 0) std::printf("  the log held %d rows before 启动\n", opt.logRows);
  std::printf("  load average before: %s; after: %s (%d cores)\n", loadBefore.c_str(), loadAfter.c_str(), cores);
  std::printf(
      "  accepted by the forum: program %ld replies (%ld recommendations), yardstick %ld replies (%ld "
      "recommendations)\n",
      accepted, recommended, yardUser.posts, yardUser.recommendations);
  if (accepted <= 0 || yardAccepted <= 0) Fail(forum, meter, "no accepted replies to divide by");

  std::printf("\nCPU per accepted reply cycle (over %.1f s of cycles for the program, %.1f s for the yardstick):\n",
              cycles.seconds, yardResult.count("wall_s") ? yardResult.at("wall_s") : 0.0);
  // Gross first, under the label that tools read.
  std::printf("  program, main process        %8.2f ms  (gross)\n", mainMs);
  std::printf("  program, main process, net   %8.2f ms  (gross less its idle %.2f ms/s times %.2f s a cycle)\n",
              netMainMs, idleMsPerSecond, cycleSeconds);
  std::printf("  program, browser processes   %8.2f ms\n", browserMs);
  std::printf("  program, main and browser    %8.2f ms\n", mainMs + browserMs);
  std::printf("  yardstick                    %8.2f ms  (user %.2f, system %.2f)\n", yardMs,
              yardResult.count("user_ms") ? yardResult.at("user_ms") / yardAccepted : 0.0,
              yardResult.count("sys_ms") ? yardResult.at("sys_ms") / yardAccepted : 0.0);
  std::printf("  ratio program/yardstick: main process gross %.1fx, net %.1fx; main and browser %.1fx\n",
              yardMs > 0 ? mainMs / yardMs : 0, yardMs > 0 ? netMainMs / yardMs : 0,
              yardMs > 0 ? (mainMs + browserMs) / yardMs : 0);
  const double yard4Accepted = yard4Result.count("accepted") ? yard4Result.at("accepted") : 0;
  const double yard4Ms = yard4Accepted > 0 ? yard4Result.at("cpu_ms") / yard4Accepted : 0;
  std::printf(
      "  yardstick, the program's four requests (the page again before the recommendation) %.2f ms;\n"
      "    ratio program/it: main process gross %.1fx, net %.1fx\n",
      yard4Ms, yard4Ms > 0 ? mainMs / yard4Ms : 0, yard4Ms > 0 ? netMainMs / yard4Ms : 0);
  if (meter.x() > 0) std::printf("  X server (Xvfb), per cycle  %8.2f ms\n", cycles.x * perCycle);
  std::printf("  (browser processes, X server and forum in clock ticks: steps of %.2f ms per cycle)\n",
              TicksToMs(1) * perCycle);
  std::printf("  practice forum, per cycle: serving the program %.2f ms, serving the yardstick %.2f ms\n",
              cycles.forum * perCycle, yardRun.forum / yardAccepted);
  if (tls)
    std::printf(
        "  TLS front (socat, not counted above), per cycle: for the program %.2f ms, for the yardstick %.2f ms\n",
        cycles.front * perCycle, yardRun.front / yardAccepted);
  std::printf(
      "  requests per accepted cycle, program: %.2f pages, %.2f replies, %.2f recommendations, %.2f credit, "
      "%.2f task, %.2f other\n",
      static_cast<double>(countsAfter.page - countsBefore.page) * perCycle,
      static_cast<double>(countsAfter.reply - countsBefore.reply) * perCycle,
      static_cast<double>(countsAfter.recommend - countsBefore.recommend) * perCycle,
      static_cast<double>(countsAfter.credit - countsBefore.credit) * perCycle,
      static_cast<double>(countsAfter.task - countsBefore.task) * perCycle,
      static_cast<double>(countsAfter.other - countsBefore.other) * perCycle);
  std::printf(
      "  requests per accepted cycle, yardstick: %.2f pages, %.2f replies, %.2f recommendations, %.2f other (its "
      "sign-in)\n",
      static_cast<double>(countsYardAfter.page - countsYardBefore.page) / yardAccepted,
      static_cast<double>(countsYardAfter.reply - countsYardBefore.reply) / yardAccepted,
      static_cast<double>(countsYardAfter.recommend - countsYardBefore.recommend) / yardAccepted,
      static_cast<double>(countsYardAfter.other - countsYardBefore.other + countsYardAfter.credit -
                          countsYardBefore.credit + countsYardAfter.task - countsYardBefore.task) /
          yardAccepted);
  auto connectionRow = [](const char* who, const ConnectionCounts& c) {
    auto each = [](long requests, long connections) {
      return connections > 0 ? static_cast<double>(requests) / static_cast<double>(connections) : 0.0;
    };
    std::printf(
        "  connections, %s: %ld requests over %ld connections (%.2f each); HTTP/1.1 kept open: %ld over %ld (%.2f "
        "each); HTTP/1.0 or Connection: close: %ld, %ld of them alone on their connection\n",
        who, c.requests, c.connections, each(c.requests, c.connections), c.kept, c.keptConnections,
        each(c.kept, c.keptConnections), c.closing, c.closingAlone);
  };
  connectionRow("program", connCycles);
  connectionRow("yardstick", connYard);
  std::printf("  main process by thread, ms per cycle:");
  int shown = 0;
  for (const auto& [name, ms] : cycles.byThread) {
    if (ms <= 0 || ++shown > 8) break;
    std::printf(" %s %.2f;", name.c_str(), ms * perCycle);
  }
  std::printf(" threads that ended %.2f\n", cycles.endedThreads * perCycle);
  std::printf("  window thread, wake-ups per cycle: %.1f (the times it got a core, from the scheduler)\n",
              cycles.windowRuns * perCycle);
  if (cycles.browserEnded > 0)
    std::printf("  (%d browser processes ended during the cycles: their last part is not counted)\n",
                cycles.browserEnded);

  std::printf("\nCPU share of one core:\n");
  auto shareRow = [&](const std::string& what, const Usage& u, const char* note) {
    char x[32] = "";
    if (meter.x() > 0) std::snprintf(x, sizeof x, "  X %5.2f%%", Share(u.x, u.seconds));
    const std::string label = what + " (" + std::to_string(static_cast<int>(u.seconds + 0.5)) + " s)";
    std::printf("  %smain %5.2f%%  browser %5.2f%%%s  (the rest of the machine %5.1f%%)%s\n",
                PadRight(label, 30).c_str(), Share(u.main, u.seconds), Share(u.browser, u.seconds), x, others(u), note);
  };
  shareRow("idle before 启动", idle, "");
  shareRow("during the cycles", cycles, "");
  shareRow("resting", rest, stillResting ? "" : "  (the rest had ended early: not a clean figure)");
  auto perSecond = [](const Usage& u) { return u.seconds > 0 ? u.windowRuns / u.seconds : 0.0; };
  std::printf("  window thread wake-ups per second: idle %.1f, during the cycles %.1f, resting %.1f\n", perSecond(idle),
              perSecond(cycles), perSecond(rest));
  // The yardstick, once reaped, counts among this process's children: only the rest of the machine is shown.
  std::printf(
      "  %sthe rest of the machine %5.1f%%\n",
      PadRight("during the yardstick (" + std::to_string(static_cast<int>(yardRun.seconds + 0.5)) + " s)", 30).c_str(),
      others(yardRun));

  std::printf("\nPSS of the program's processes (main + %d browser processes):\n", pssRest.browserProcesses);
  auto pssRow = [](const char* when, const Pss& p) {
    std::printf("  %s %7.1f MB (main %.1f, browser %.1f); their RSS summed %.1f MB\n", when,
                static_cast<double>(p.mainKb + p.browserKb) / 1024, static_cast<double>(p.mainKb) / 1024,
                static_cast<double>(p.browserKb) / 1024, static_cast<double>(p.rssKb) / 1024);
  };
  pssRow("end of the cycles:", pssCycles);
  pssRow("end of the rest:  ", pssRest);
  std::printf("  (Pss shares library pages with every process that maps them: other Qt programs running lower it)\n");
  if (yardResult.count("hwm_kb"))
    std::printf("  yardstick: peak RSS (VmHWM) %.1f MB\n", yardResult.at("hwm_kb") / 1024);
  const double busiest = std::max({others(idle), others(cycles), others(rest), others(yardRun)});
  if (busiest > 10)
    std::printf(
        "\nNot a quiet machine: other processes used up to %.0f%% of a core in a window; take the figures "
        "as rough and measure again.\n",
        busiest);
  std::fflush(nullptr);

  {
    std::lock_guard lock(doneMu);
    done = true;
  }
  doneCv.notify_all();
  front.Stop();
  forum.Stop();
  EndBrowserProcesses(meter);
  // Workers may still wait on the window: like the program, end without unwinding.
  std::fflush(nullptr);
  _exit(0);
}
