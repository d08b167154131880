// Soak run: the whole program (window, browser, cookie bridge, bot) against
// the practice forum for a bounded number of minutes, with a 1-second reply
// interval while the forum moves through its faults. The forum runs in a
// forked child process so that the figures below are the program's alone.
//
// Every report interval it prints the process's threads (all, and the unnamed
// ones: the program's worker threads), open files, CPU use, VmRSS and VmHWM,
// the browser processes' RSS, the requests per minute the forum received, and
// how long the window's thread took to answer: a call queued to it once a
// second, and (with --x-clicks, on an X display of its own) a real mouse
// click on the check box 选择框1, from the X server's stamp of the button
// release until the box has toggled. The summary adds the events of 5 ms or
// more that the window's thread handled, by kind.
//
// The clicks toggle 选择框1 "回帖不重复" on and off; while it is on, the bot
// leaves out threads it has answered in this run, which with 10,234 threads
// changes nothing that the figures show.
//
//   vantrel-soak [--minutes 5] [--report-seconds 15] [--fault-seconds 20]
//                [--x-clicks] [--click-seconds 3] [--no-browser]
//
// --no-browser leaves the browser box out, to tell the window's own costs
// from the browser's.
#include "net/cookie_store.h"
#include "soak/setting_box.h"
#include "soak/soak_common.h"
#include "tests/gui/log_rows.h"
#include "ui/application.h"
#include "ui/control_name.h"
#include "ui/rendering.h"
#include "ui/settings_panel.h"

#include <QLineEdit>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QInputEvent>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace vantrel::testing;
using Clock = std::chrono::steady_clock;
using namespace vantrel::soak;
using vantrel::ui::ControlName;
namespace controls = vantrel::controls;
using namespace vantrel::controls;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// ---------------------------------------------------------------------------
// What /proc says about this process and the browser's processes.

struct ProcSample {
  long threads = 0;
  long fds = 0;
  double cpuSeconds = 0;    // user and system time of the process so far
  long unnamedThreads = 0;  // named like the process: the program's std::threads
  long rssKb = 0;
  long hwmKb = 0;
  long webProcesses = 0;
  long webRssKb = 0;
};

// Threads of this process by name, "name×count" joined by blanks.
std::string ThreadNames() {
  std::map<std::string, int> names;
  for (const std::string& tid : DirEntries("/proc/self/task"))
    ++names[ReadFirstLine("/proc/self/task/" + tid + "/comm")];
  std::string out;
  for (const auto& [name, n] : names) out += (out.empty() ? "" : ", ") + name + "×" + std::to_string(n);
  return out;
}

// The X server stamps its events with its monotonic clock in milliseconds.
uint32_t MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000);
}

// Keeps the server time of the last mouse release on a widget.
// Also keeps, per press and release, how long after its stamp the event
// reached the widget.
class ReleaseStamp : public QObject {
 public:
  std::atomic<uint32_t> lastRelease{0};
  std::mutex mu;
  std::vector<double> pressDelivery, releaseDelivery;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool press = event->type() == QEvent::MouseButtonPress;
    if (press || event->type() == QEvent::MouseButtonRelease) {
      const auto ts = static_cast<uint32_t>(static_cast<QInputEvent*>(event)->timestamp());
      const double late = static_cast<double>(static_cast<uint32_t>(MonotonicMs() - ts));
      {
        std::lock_guard lock(mu);
        (press ? pressDelivery : releaseDelivery).push_back(late);
      }
      if (!press) lastRelease = ts;
    }
    return QObject::eventFilter(watched, event);
  }
};

// The application, timing every event that the window's thread handles:
// events of 5 ms or more are counted by type and receiver class.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  struct Slow {
    long count = 0;
    double totalMs = 0, maxMs = 0;
  };

  bool notify(QObject* receiver, QEvent* event) override {
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    // The event, and the receiver too (a deferred delete, a closed message box), may be gone afterwards.
    const int type = event->type();
    const char* const receiverClass = receiver->metaObject()->className();
    const auto t0 = Clock::now();
    const bool result = QApplication::notify(receiver, event);
    const double ms = MsSince(t0);
    if (ms >= 5) {
      const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
      const std::string key = (name != nullptr ? std::string(name) : std::to_string(type)) + " " + receiverClass;
      Slow& s = slow_[key];
      ++s.count;
      s.totalMs += ms;
      s.maxMs = std::max(s.maxMs, ms);
    }
    return result;
  }

  // The heaviest kinds first.
  std::vector<std::pair<std::string, Slow>> SlowEvents() const {
    std::vector<std::pair<std::string, Slow>> v(slow_.begin(), slow_.end());
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second.totalMs > b.second.totalMs; });
    return v;
  }

 private:
  std::map<std::string, Slow> slow_;
};

ProcSample SampleProc(pid_t forumPid) {
  ProcSample s;
  s.threads = StatusField("/proc/self/status", "Threads");
  s.rssKb = StatusField("/proc/self/status", "VmRSS");
  s.hwmKb = StatusField("/proc/self/status", "VmHWM");
  s.fds = static_cast<long>(DirEntries("/proc/self/fd").size());
  {
    // Fields 14 and 15 of /proc/self/stat, after the command name in parentheses.
    const std::string stat = ReadFirstLine("/proc/self/stat");
    std::istringstream in(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
      if (i == 14) utime = std::atol(field.c_str());
      if (i == 15) stime = std::atol(field.c_str());
    }
    s.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  const std::string self = ReadFirstLine("/proc/self/comm");
  for (const std::string& tid : DirEntries("/proc/self/task")) {
    if (tid == std::to_string(getpid())) continue;  // the window's thread
    if (ReadFirstLine("/proc/self/task/" + tid + "/comm") == self) ++s.unnamedThreads;
  }
  std::vector<pid_t> kids;
  Descendants(getpid(), kids);
  for (pid_t k : kids) {
    if (k == forumPid) continue;
    const std::string proc = "/proc/" + std::to_string(k);
    if (ReadFirstLine(proc + "/comm").rfind("QtWebEngine", 0) != 0) continue;
    ++s.webProcesses;
    s.webRssKb += StatusField(proc + "/status", "VmRSS");
  }
  return s;
}

// ---------------------------------------------------------------------------
// Latency samples, collected from helper threads and read on the window's thread.

class Samples {
 public:
  void Add(double ms) {
    std::lock_guard lock(mu_);
    window_.push_back(ms);
    all_.push_back(ms);
  }
  std::vector<double> TakeWindow() {
    std::lock_guard lock(mu_);
    std::vector<double> w;
    w.swap(window_);
    return w;
  }
  std::vector<double> All() {
    std::lock_guard lock(mu_);
    return all_;
  }

 private:
  std::mutex mu_;
  std::vector<double> window_, all_;
};

// Least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = static_cast<double>(x.size());
  if (x.size() < 2) return 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    sxy += x[i] * y[i];
  }
  const double d = n * sxx - sx * sx;
  return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

std::string Spread(const std::vector<double>& v) {
  if (v.empty()) return "-";
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.1f/%.1f/%.1f", Quantile(v, 0), Quantile(v, 0.5), Quantile(v, 1));
  return buf;
}

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

// Starts a program; -1 when it did not start.
pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int r = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  return r == 0 ? pid : -1;
}

void Reap(pid_t pid) {
  if (pid > 0) waitpid(pid, nullptr, 0);
}

struct Options {
  int minutes = 5;
  int reportSeconds = 15;
  int faultSeconds = 20;
  int clickSeconds = 3;
  bool xClicks = false;
  bool browser = true;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](int& out, int lo) {
      if (i + 1 >= argc) return false;
      out = std::atoi(argv[++i]);
      return out >= lo;
    };
    bool ok = true;
    if (a == "--minutes")
      ok = number(o.minutes, 1);
    else if (a == "--report-seconds")
      ok = number(o.reportSeconds, 1);
    else if (a == "--fault-seconds")
      ok = number(o.faultSeconds, 1);
    else if (a == "--click-seconds")
      ok = number(o.clickSeconds, 1);
    else if (a == "--x-clicks")
      o.xClicks = true;
    else if (a == "--no-browser")
      o.browser = false;
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr,
                   "usage: vantrel-soak [--minutes N] [--report-seconds N] [--fault-seconds N] [--x-clicks] "
                   "[--click-seconds N] [--no-browser]\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) return 2;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // Before any thread exists: the forum goes into its own process.
  ForumProcess forum;
  if (!forum.Start()) {
    std::fprintf(stderr, "soak: the practice forum did not start\n");
    return 1;
  }

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  TimedApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vantrel"));
  QApplication::setOrganizationName(QStringLiteral("vantrel"));
  QApplication::setQuitOnLastWindowClosed(false);
  // As the program's main() does, before any window.
  const bool softwareScene = vantrel::ui::ChooseSceneRendering();

  const auto started = Clock::now();
  const auto runFor = std::chrono::minutes(opt.minutes);
  std::atomic<bool> stopping{false};

  // Signed in before the window exists: the cookie bridge hands the session
  // to the browser as well.
  const std::string user = "soak";
  auto signIn = [&] {
    vantrel::net::Cookie c;
    c.domain = "127.0.0.1";
    c.path = "/";
    c.name = "vt_auth";
    c.value = forum.Ask("session " + user);
    vantrel::net::CookieStore::Instance().Set(c);
  };
  signIn();

  vantrel::ui::Settings settings;
  settings.forumBase = QString::fromStdString(forum.base());
  settings.makerSite = QString::fromStdString(forum.maker());
  settings.withBrowser = opt.browser;
  vantrel::ui::Application app(settings);
  vantrel::ui::MainWindow& window = app.window();
  app.Start();

  auto* startButton = window.findChild<QPushButton*>(ControlName(kStartButton));
  auto* checkBox = window.findChild<QCheckBox*>(ControlName(kNoRepeatCheck));
  auto* log = window.findChild<QAbstractItemView*>(ControlName(kLog));
  if (startButton == nullptr || checkBox == nullptr || log == nullptr) {
    std::fprintf(stderr, "soak: the window lacks 按钮1, 选择框1 or 超级列表框1\n");
    forum.Stop();
    return 1;
  }

  std::printf("soak: %d min against %s (maker %s), forum pid %d, program pid %d\n", opt.minutes, forum.base().c_str(),
              forum.maker().c_str(), static_cast<int>(forum.pid()), static_cast<int>(getpid()));
  std::printf("soak: reply interval 1 s, rest 5 s after 20 replies, fault changes every %d s: ", opt.faultSeconds);
  for (int i = 0; i < kPhaseCount; ++i) std::printf("%s%s", kPhases[i], i + 1 < kPhaseCount ? " > " : "\n");
  std::printf("soak: transfer limits as shipped (connect 60 s, stall 30 s)%s; browser scene drawn %s\n",
              opt.browser ? "" : "; no browser box", softwareScene ? "in software" : "by OpenGL");

  // The settings a user would type, then the start button once the list is in.
  vantrel::soak::SettingBox(window, vantrel::bot::SettingId::kReplyInterval)->setText(QStringLiteral("1"));
  vantrel::soak::SettingBox(window, vantrel::bot::SettingId::kRestLength)->setText(QStringLiteral("5"));
  int pausesHandled = 0;
  bool started_bot = false;
  auto pressStart = [&] { QTest::mouseClick(startButton, Qt::LeftButton); };
  QObject::connect(
      &window, &vantrel::ui::MainWindow::threadListLoaded, &window,
      [&] {
        if (started_bot) return;
        started_bot = true;
        pressStart();
        std::printf("soak: list loaded after %.1f s, 启动 pressed (enabled after: %s)\n", MsSince(started) / 1000,
                    startButton->isEnabled() ? "yes" : "no");
      },
      Qt::QueuedConnection);

  // Fault phases.
  int phase = 0;
  auto phaseStart = Clock::now();
  ForumCounts phaseCounts = forum.Counts();
  struct PhaseRecord {
    std::string name;
    double seconds;
    ForumCounts delta;
  };
  std::vector<PhaseRecord> phaseLog;
  auto endPhase = [&] {
    const ForumCounts now = forum.Counts();
    PhaseRecord r{kPhases[phase % kPhaseCount], MsSince(phaseStart) / 1000, {}};
    r.delta.total = now.total - phaseCounts.total;
    r.delta.reply = now.reply - phaseCounts.reply;
    r.delta.page = now.page - phaseCounts.page;
    r.delta.accepted = now.accepted - phaseCounts.accepted;
    phaseLog.push_back(r);
    phaseCounts = now;
  };
  QTimer phaseTimer;
  QObject::connect(&phaseTimer, &QTimer::timeout, [&] {
    endPhase();
    ++phase;
    phaseStart = Clock::now();
    forum.Ask(std::string("phase ") + kPhases[phase % kPhaseCount]);
  });
  QTimer dropAgain;  // a second drop in the middle of the dropped-session phase
  dropAgain.setSingleShot(true);
  QObject::connect(&dropAgain, &QTimer::timeout, [&] { forum.Ask("drop"); });
  QObject::connect(&phaseTimer, &QTimer::timeout, [&] {
    if (std::string(kPhases[phase % kPhaseCount]) == "dropped-session") dropAgain.start(opt.faultSeconds * 500);
  });
  forum.Ask("phase normal");
  phaseTimer.start(opt.faultSeconds * 1000);

  // The not-signed-in message: close it, sign in again, start again.
  QTimer boxWatch;
  QObject::connect(&boxWatch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr || !box->isVisible() || box->objectName() != ControlName(kMessageBox)) continue;
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) QTest::mouseClick(ok, Qt::LeftButton);
      ++pausesHandled;
      signIn();
      pressStart();
      return;
    }
  });
  boxWatch.start(250);

  // The window's thread answering a queued call, once a second.
  Samples queued;
  std::thread prober([&] {
    NameThisThread("soak-probe");
    while (!stopping.load()) {
      const auto t0 = Clock::now();
      QMetaObject::invokeMethod(
          &window, [&queued, t0] { queued.Add(MsSince(t0)); }, Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::seconds(1));
      // Bounded whatever the window's thread does.
      if (Clock::now() - started > runFor + std::chrono::seconds(90)) {
        std::fprintf(stderr, "soak: the window's thread did not end the run in time\n");
        std::fflush(nullptr);
        _exit(3);
      }
    }
  });

  // A real click on 选择框1 through the X server, until the box has toggled.
  Samples clicks;
  Samples serverClicks;  // from the X server's stamp of the release to the toggle
  ReleaseStamp stamp;
  checkBox->installEventFilter(&stamp);
  std::mutex toggleMu;
  std::condition_variable toggled;
  long toggles = 0;
  QObject::connect(checkBox, &QCheckBox::toggled, [&](bool) {
    const uint32_t released = stamp.lastRelease.load();
    if (released != 0) serverClicks.Add(static_cast<double>(static_cast<uint32_t>(MonotonicMs() - released)));
    {
      std::lock_guard lock(toggleMu);
      ++toggles;
    }
    toggled.notify_all();
  });
  double xdotoolRunMs = 0;
  long clickTimeouts = 0;
  std::thread clicker;
  if (opt.xClicks) {
    // What starting xdotool costs by itself: part of every click figure.
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
      const auto t0 = Clock::now();
      Reap(Spawn({"xdotool", "getmouselocation"}));
      runs.push_back(MsSince(t0));
    }
    xdotoolRunMs = Quantile(runs, 0.5);
    clicker = std::thread([&] {
      NameThisThread("soak-click");
      while (!stopping.load()) {
        QPoint at;
        QMetaObject::invokeMethod(
            &window, [&] { at = checkBox->mapToGlobal(QPoint(8, checkBox->height() / 2)); },
            Qt::BlockingQueuedConnection);
        if (stopping.load()) break;
        long before;
        {
          std::lock_guard lock(toggleMu);
          before = toggles;
        }
        const auto t0 = Clock::now();
        const pid_t xdotool =
            Spawn({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
        std::unique_lock lock(toggleMu);
        if (toggled.wait_for(lock, std::chrono::seconds(5), [&] { return toggles != before; })) {
          lock.unlock();
          clicks.Add(MsSince(t0));
        } else {
          ++clickTimeouts;
          lock.unlock();
        }
        Reap(xdotool);
        for (int i = 0; i < opt.clickSeconds * 10 && !stopping.load(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }

  // Reports.
  struct Row {
    double t;
    ProcSample p;
    double cpuPercent;
    double rpm;
    double repliesPerMin;
    long accepted;
    int errors;
    int logRows;
    std::vector<double> q, c;
  };
  std::vector<Row> rows;
  std::printf("soak: threads by name before the start: %s\n", ThreadNames().c_str());
  ForumCounts lastCounts = forum.Counts();
  auto lastReport = Clock::now();
  double lastCpu = SampleProc(forum.pid()).cpuSeconds;
  std::printf("%6s %-15s %7s %7s %4s %5s %7s %7s %4s %6s %7s %8s %5s %5s %18s %18s\n", "t(s)", "phase", "threads",
              "workers", "fds", "cpu%", "RSS MB", "HWM MB", "web#", "webMB", "req/min", "post/min", "ok", "logs",
              "queued ms min/med/max", "X click ms min/med/max");
  auto report = [&] {
    Row r;
    r.t = MsSince(started) / 1000;
    r.p = SampleProc(forum.pid());
    const ForumCounts now = forum.Counts();
    const double minutes = MsSince(lastReport) / 60000;
    r.cpuPercent = (r.p.cpuSeconds - lastCpu) / (minutes * 60) * 100;
    lastCpu = r.p.cpuSeconds;
    r.rpm = static_cast<double>(now.total - lastCounts.total) / minutes;
    r.repliesPerMin = static_cast<double>(now.reply - lastCounts.reply) / minutes;
    r.accepted = now.accepted;
    r.errors = app.bot().state().errorCount.load();
    r.logRows = LogRowCount(log);
    r.q = queued.TakeWindow();
    r.c = serverClicks.TakeWindow();
    clicks.TakeWindow();
    lastCounts = now;
    lastReport = Clock::now();
    std::printf("%6.0f %-15s %7ld %7ld %4ld %5.1f %7.1f %7.1f %4ld %6.1f %7.0f %8.0f %5ld %5d %18s %18s\n", r.t,
                kPhases[phase % kPhaseCount], r.p.threads, r.p.unnamedThreads, r.p.fds, r.cpuPercent,
                r.p.rssKb / 1024.0, r.p.hwmKb / 1024.0, r.p.webProcesses, r.p.webRssKb / 1024.0, r.rpm, r.repliesPerMin,
                r.accepted, r.logRows, Spread(r.q).c_str(), Spread(r.c).c_str());
    rows.push_back(std::move(r));
  };
  QTimer reportTimer;
  QObject::connect(&reportTimer, &QTimer::timeout, report);
  reportTimer.start(opt.reportSeconds * 1000);

  QTimer endTimer;
  endTimer.setSingleShot(true);
  QObject::connect(&endTimer, &QTimer::timeout, [&] {
    if (MsSince(lastReport) > 2000) report();
    endPhase();
    stopping = true;
    const ForumCounts total = forum.Counts();
    const double minutes = MsSince(started) / 60000;

    std::printf("\nsoak summary over %.1f min\n", minutes);
    std::printf("by fault (all its periods together): requests/min, posts/min, accepted replies/min\n");
    for (const char* name : kPhases) {
      double seconds = 0;
      ForumCounts sum;
      int periods = 0;
      for (const PhaseRecord& p : phaseLog) {
        if (p.name != name) continue;
        ++periods;
        seconds += p.seconds;
        sum.total += p.delta.total;
        sum.reply += p.delta.reply;
        sum.accepted += p.delta.accepted;
      }
      if (seconds <= 0) continue;
      const double perMin = 60 / seconds;
      std::printf("  %-15s %2d x, %5.0f s  %6.0f req/min  %6.1f posts/min  %6.1f accepted/min\n", name, periods,
                  seconds, static_cast<double>(sum.total) * perMin, static_cast<double>(sum.reply) * perMin,
                  static_cast<double>(sum.accepted) * perMin);
    }
    std::vector<double> threads, workers, rss, rpm, fds, cpu, minutesAt;
    for (const Row& r : rows) {
      minutesAt.push_back(r.t / 60);
      fds.push_back(static_cast<double>(r.p.fds));
      cpu.push_back(r.cpuPercent);
      threads.push_back(static_cast<double>(r.p.threads));
      workers.push_back(static_cast<double>(r.p.unnamedThreads));
      rss.push_back(r.p.rssKb / 1024.0);
      rpm.push_back(r.rpm);
    }
    const Row& first = rows.front();
    const Row& last = rows.back();
    std::printf("threads   min/median/max %s (first %ld, last %ld)\n", Spread(threads).c_str(), first.p.threads,
                last.p.threads);
    std::printf("workers   min/median/max %s (first %ld, last %ld)\n", Spread(workers).c_str(), first.p.unnamedThreads,
                last.p.unnamedThreads);
    std::printf("fds       min/median/max %s (first %ld, last %ld)\n", Spread(fds).c_str(), first.p.fds, last.p.fds);
    std::printf("cpu %%     min/median/max %s of one core; %.1f s in all\n", Spread(cpu).c_str(), last.p.cpuSeconds);
    std::printf("RSS MB    min/median/max %s (first %.1f, last %.1f); VmHWM %.1f MB\n", Spread(rss).c_str(),
                first.p.rssKb / 1024.0, last.p.rssKb / 1024.0, last.p.hwmKb / 1024.0);
    std::printf("          trend %+.2f MB/min (least squares over every report)\n", Slope(minutesAt, rss));
    std::printf("web RSS   %ld processes, %.1f MB at the end (sum of their VmRSS)\n", last.p.webProcesses,
                last.p.webRssKb / 1024.0);
    std::printf("requests  %ld in all, %.0f/min on average; per report min/median/max %s\n", total.total,
                static_cast<double>(total.total) / minutes, Spread(rpm).c_str());
    std::printf("          posts %ld, accepted %ld, thread pages %ld, recommend %ld, credit %ld, task %ld, other %ld\n",
                total.reply, total.accepted, total.page, total.recommend, total.credit, total.task, total.other);
    std::printf("bot       log rows %d, not-signed-in pauses closed and restarted %d\n", last.logRows, pausesHandled);
    const std::vector<double> q = queued.All();
    std::printf("queued call to the window's thread: %zu samples, min %.2f median %.2f p95 %.2f max %.2f ms\n",
                q.size(), Quantile(q, 0), Quantile(q, 0.5), Quantile(q, 0.95), Quantile(q, 1));
    if (opt.xClicks) {
      const std::vector<double> x = serverClicks.All();
      std::printf(
          "click on 选择框1, X server's release stamp to toggled: %zu samples, min %.0f median %.0f p95 %.0f "
          "max %.0f ms (1 ms steps)\n",
          x.size(), Quantile(x, 0), Quantile(x, 0.5), Quantile(x, 0.95), Quantile(x, 1));
      const std::vector<double> c = clicks.All();
      std::printf(
          "click on 选择框1, xdotool started to toggled: %zu samples, %ld timeouts, min %.1f median %.1f p95 "
          "%.1f max %.1f ms (xdotool's own run %.1f ms, its press-release pause included)\n",
          c.size(), clickTimeouts, Quantile(c, 0), Quantile(c, 0.5), Quantile(c, 0.95), Quantile(c, 1), xdotoolRunMs);
    }
    if (opt.xClicks) {
      std::lock_guard lock(stamp.mu);
      std::printf("  press reached the box after (ms from its stamp) min/median/max %s; release %s\n",
                  Spread(stamp.pressDelivery).c_str(), Spread(stamp.releaseDelivery).c_str());
    }
    std::printf("events of 5 ms or more on the window's thread (event type, receiver: count, total, max):\n");
    int shown = 0;
    for (const auto& [key, slow] : qapp.SlowEvents()) {
      if (++shown > 10) break;
      std::printf("  %-40s %5ld  %8.1f ms  max %6.1f ms\n", key.c_str(), slow.count, slow.totalMs, slow.maxMs);
    }
    std::printf("threads by name at the end: %s\n", ThreadNames().c_str());
    std::fflush(nullptr);
    // The helper threads are not joined: one may be waiting on this thread.
    forum.Stop();
    // Workers may still wait on the window (hung requests): like the program,
    // end without unwinding; the browser's processes follow their parent.
    std::fflush(nullptr);
    _exit(0);
  });
  endTimer.start(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(runFor).count()));

  return QApplication::exec();
}
