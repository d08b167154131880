// The bot on real worker threads against the practice forum for a bounded
// time, with the bot's clock sped up, while the forum switches faults about
// every second, sessions drop and new users sign in, and the user starts and
// pauses at random moments with 回帖不重复 on or off. It asserts only what
// must hold whatever the timing, and is meant to run under ThreadSanitizer
// as well as in every plain build.
//
//   bot_stress_test [--seconds=N] [--seed=N]
//   (or VANTREL_STRESS_SECONDS / VANTREL_STRESS_SEED; 20 s by default)
#include "bot/bot.h"
#include "bot/clock.h"
#include "forum_server.h"
#include "net/cookie_store.h"
#include "net/http.h"
#include "platform/workers.h"
#include "threaded_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel;
using namespace std::chrono_literals;
using vantrel::testing::ThreadedView;
using Clock = std::chrono::steady_clock;

namespace {

int gSeconds = 20;
uint64_t gSeed = 0;

constexpr int kScale = 20;        // a 1-second timer fires every 50 ms
constexpr int kThreadCount = 12;  // few enough that cycles in flight meet on the same thread
constexpr auto kTotal = 1000ms;   // the whole-request limit
// A worker that passed its last check just before a pause may still send: at
// most two requests in a row (a recommendation reads the page first), the
// first bounded by kTotal. Whatever arrives later than this after a pause
// was sent by a bot that should be silent.
constexpr auto kGrace = kTotal + 1000ms;

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

std::string ThreadAddress(const std::string& base, int i) {
  return base + "/forum.php?mod=viewthread&tid=" + std::to_string(3100001 + i) + "&extra=page%3D1";
}

// Every reply of run N begins with "[run N]", so the forum's record tells the runs apart.
std::string ReplyTexts(int run) {
  const std::string tag = "[run " + std::to_string(run) + "] ";
  return tag + "压力测试的第一条回复内容\r\n" + tag + "压力测试的第二条回复内容\r\n" + tag +
         "第三条，稍长一些的回复内容";
}

int RunOf(const std::string& messageUtf8) {
  int run = -1;
  return std::sscanf(messageUtf8.c_str(), "[run %d]", &run) == 1 ? run : -1;
}

// A stretch in which the bot was paused: from just after the pause to the next start.
struct Quiet {
  Clock::time_point from, until;
};

// What the window thread did, read by the test thread once it has stopped.
struct RunRecord {
  std::mutex mu;
  int runs = 0;
  std::map<int, bool> noRepeat;  // by run number
  std::vector<Quiet> quiet;
  Clock::time_point pausedAt;
  bool paused = false;  // by the test's own pause; before the first start there is nothing to judge
  int pauseClicks = 0, pausesWithoutClick = 0, restartsAtOnce = 0;
};

}  // namespace

#if defined(__SANITIZE_THREAD__)
// Workers are detached threads, and ThreadSanitizer cannot see a detached
// thread end: the bot's and its view's destruction after the workers have all ended (the test
// waits until the process is back to its own threads, and leaves the bot alone
// when it is not) would look like a race with their last reads of them.
extern "C" const char* __tsan_default_suppressions() {
  return "race:std::default_delete<vantrel::bot::Bot>\n"
         "race:std::default_delete<vantrel::testing::ThreadedView>\n";
}
#endif

TEST(BotStress, RealWorkersKeepTheBotsPromisesWhateverTheTiming) {
  std::printf("stress run: %d s, seed %llu (--seed=%llu repeats the driver's choices)\n", gSeconds,
              static_cast<unsigned long long>(gSeed), static_cast<unsigned long long>(gSeed));
  std::fflush(stdout);
  std::mutex arrivalsMu;
  std::vector<std::pair<Clock::time_point, std::string>> arrivals;
  practice::ForumServer forum;
  forum.SetRequestObserver([&](const practice::RecordedRequest& r) {
    std::lock_guard lock(arrivalsMu);
    arrivals.emplace_back(Clock::now(), r.MaskedRequestLine());
  });
  ASSERT_TRUE(forum.Start(0));
  const std::string base = forum.BaseUrl();

  net::TransferLimits limits;
  limits.connect = 500ms;
  limits.stall = 600ms;  // above the slowest Slow answer below, so every accepted reply is seen as such
  limits.total = kTotal;
  net::SetTransferLimits(limits);

  std::mt19937_64 random(gSeed);
  auto between = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  int users = 0;
  bool signedOut = true;
  auto signIn = [&] {
    signedOut = false;
    net::Cookie c;
    c.domain = "127.0.0.1";
    c.name = "vt_auth";
    c.value = forum.CreateSession("stress-" + std::to_string(++users));
    net::CookieStore::Instance().Set(c);
  };
  signIn();

  auto window = std::make_unique<ThreadedView>();
  bot::Settings settings;
  std::string list;
  for (int i = 0; i < kThreadCount; ++i) list += (i ? "\r\n" : "") + ThreadAddress(base, i);
  settings.threads = std::make_shared<const std::string>(list);
  settings.intervalSeconds = 1;
  settings.accountIntervalSeconds = 1;
  settings.restAfter = 5;
  settings.restSeconds = 2;
  // Every option the stress run exercises on; 回帖不重复 changes from run to run.
  settings.randomText = settings.recommend = settings.signIn = true;

  bot::BotConfig config = bot::BotConfig::Real(base);
  config.clock = std::make_shared<bot::SteadyClock>(kScale);
  config.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::microseconds(int64_t{ms} * 1000 / kScale)); };
  auto b = std::make_unique<bot::Bot>(*window, config);
  config.clock.reset();  // the bot's alone, so that it goes with the bot
  b->Publish(settings);
  // Workers are real threads: the default starter.
  platform::SetWorkerStarter(nullptr);

  RunRecord record;
  ThreadedView& w = *window;
  bot::Bot& bot = *b;
  // On the window thread, as the user would: a new run's settings go in while the bot is paused.
  auto start = [&](bool noRepeat, bool newProgramRun) {
    if (!w.StartEnabled()) return;
    std::lock_guard lock(record.mu);
    const int run = ++record.runs;
    settings.noRepeat = noRepeat;
    settings.replyTexts = std::make_shared<const std::string>(ReplyTexts(run));
    bot.Publish(settings);
    if (newProgramRun) bot.ResetSignInTask();
    if (!w.ClickStart(bot)) return;
    record.noRepeat[run] = noRepeat;
    if (record.paused) record.quiet.push_back({record.pausedAt, Clock::now()});
    record.paused = false;
  };
  auto pause = [&] {
    {
      std::lock_guard lock(record.mu);
      if (w.ClickPause(bot)) {
        ++record.pauseClicks;
      } else {
        // The bot paused itself (signed out, or every thread answered): its own pause again.
        bot.PauseBot();
        ++record.pausesWithoutClick;
      }
      record.pausedAt = Clock::now();
      record.paused = true;
    }
  };

  std::vector<std::string> negative;
  auto sample = [&] {
    const bot::BotState& s = bot.state();
    for (auto [name, value] : {std::pair{"total", s.totalCount.load()},
                               {"current", s.currentCount.load()},
                               {"errors", s.errorCount.load()}}) {
      if (value < 0 && negative.size() < 10) negative.push_back(std::string(name) + " = " + std::to_string(value));
    }
  };

  window->Start();
  int faults = 0, sessionEvents = 0;
  bool running = false;
  Clock::time_point postedAt;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(gSeconds);
  Clock::time_point nextRun = Clock::now();
  Clock::time_point nextFault = nextRun + std::chrono::milliseconds(between(600, 1400));
  Clock::time_point nextSession = nextRun + std::chrono::milliseconds(between(800, 2500));
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    sample();
    // The bot pauses itself when the forum says the user is signed out or every
    // thread has its reply; the user soon presses start again. (A start still
    // queued for the window thread leaves the start button enabled meanwhile.)
    if (running && now - postedAt > 200ms && window->StartEnabled()) {
      running = false;
      if (signedOut && between(0, 4) != 0) signIn();  // most often the user signs in again first
      nextRun = std::min(nextRun, now + std::chrono::milliseconds(between(50, 600)));
    }
    if (now >= nextRun) {
      postedAt = now;
      const bool noRepeat = between(0, 2) != 0;
      const bool newProgramRun = between(0, 4) == 0;
      if (running) {
        if (between(0, 4) == 0) {
          ++record.restartsAtOnce;  // the test thread alone counts these
          window->Post([&, noRepeat, newProgramRun] {
            pause();
            start(noRepeat, newProgramRun);
          });
        } else {
          window->Post(pause);
          running = false;
        }
      } else {
        window->Post([&, noRepeat, newProgramRun] { start(noRepeat, newProgramRun); });
        running = true;
      }
      // Most pauses are short; the long ones outlast the grace, and so are judged.
      const int next = running ? between(400, 3000) : between(0, 4) < 3 ? between(100, 1000) : between(2200, 3500);
      nextRun = now + std::chrono::milliseconds(next);
    }
    if (now >= nextFault) {
      ++faults;
      // About half the time the forum answers; otherwise one fault or another.
      const int pick = between(0, 19);
      if (pick < 9) {
        forum.SetFault(practice::Fault::None);
      } else if (pick < 13) {
        forum.SetSlowDelayMs(between(20, 250));
        forum.SetFault(practice::Fault::Slow);
      } else if (pick < 16) {
        forum.SetHangMs(between(50, 400));
        forum.SetFault(practice::Fault::Hang);
      } else if (pick < 18) {
        forum.SetFault(practice::Fault::Reset);
      } else {
        forum.SetFault(practice::Fault::ServerError);
      }
      nextFault = now + std::chrono::milliseconds(between(600, 1400));
    }
    if (now >= nextSession) {
      ++sessionEvents;
      const int what = between(0, 4);
      if (what == 0) {
        forum.DropSessions();
        signedOut = true;
      } else if (what == 1) {
        net::CookieStore::Instance().Remove("127.0.0.1", "/", "vt_auth");
        signedOut = true;
      } else {
        signIn();
      }
      nextSession = now + std::chrono::milliseconds(between(800, 2500));
    }
    std::this_thread::sleep_for(5ms);
  }

  // The end: a last pause, then nothing more may arrive once the grace is over.
  std::promise<void> pausedForGood;
  window->Post([&] {
    pause();
    pausedForGood.set_value();
  });
  pausedForGood.get_future().wait();
  std::this_thread::sleep_for(kGrace + 1500ms);
  {
    std::lock_guard lock(record.mu);
    record.quiet.push_back({record.pausedAt, Clock::now()});
  }
  sample();
  window->Stop();
  forum.SetFault(practice::Fault::None);
  forum.Stop();  // hung connections end, so workers still waiting on one return

  // Every worker's task has ended (the workers themselves stay, waiting for the next).
  const bool allEnded = platform::WaitForWorkers(20s);
  EXPECT_TRUE(allEnded) << "a worker still ran a task after the end";
  sample();

  std::vector<std::pair<Clock::time_point, std::string>> seen;
  {
    std::lock_guard lock(arrivalsMu);
    seen = arrivals;
  }
  int checkedPauses = 0;
  std::vector<std::string> afterPause;
  for (const Quiet& q : record.quiet) {
    if (q.until - q.from <= kGrace) continue;
    ++checkedPauses;
    for (const auto& [at, line] : seen) {
      if (at >= q.from + kGrace && at < q.until && afterPause.size() < 10)
        afterPause.push_back(std::to_string(Ms(at - q.from)) + " ms after the pause: " + line);
    }
  }
  EXPECT_TRUE(afterPause.empty()) << "requests after a pause:\n" << ::testing::PrintToString(afterPause);

  const std::vector<practice::AcceptedPost> posts = forum.Posts();
  std::map<int, std::map<std::string, int>> perRun;  // run -> tid -> accepted replies
  for (const practice::AcceptedPost& p : posts) ++perRun[RunOf(p.messageUtf8)][p.tid];
  std::vector<std::string> twice;
  int noRepeatRuns = 0;
  for (const auto& [run, on] : record.noRepeat) {
    if (!on) continue;
    ++noRepeatRuns;
    for (const auto& [tid, n] : perRun[run]) {
      if (n > 1) twice.push_back("run " + std::to_string(run) + ": thread " + tid + " " + std::to_string(n) + " times");
    }
  }
  EXPECT_TRUE(twice.empty()) << "with 回帖不重复 on, a thread answered twice in one run:\n"
                             << ::testing::PrintToString(twice);
  EXPECT_EQ(perRun.count(-1), 0u) << "a reply without its run's tag";

  EXPECT_TRUE(negative.empty()) << ::testing::PrintToString(negative);
  EXPECT_TRUE(window->Misuses().empty()) << ::testing::PrintToString(window->Misuses());

  // The run exercised what it claims to: replies went through, and pauses were long enough to judge.
  EXPECT_GT(posts.size(), 0u);
  EXPECT_GT(checkedPauses, 0);

  std::printf(
      "runs %d (%d with 回帖不重复), pauses clicked %d, pauses the bot had made itself %d, restarts at once %d, "
      "pauses judged %d; requests %zu, accepted replies %zu, log rows %zu, messages %zu; fault switches %d, "
      "session changes %d; counts at the end %d/%d/%d\n",
      record.runs, noRepeatRuns, record.pauseClicks, record.pausesWithoutClick, record.restartsAtOnce, checkedPauses,
      seen.size(), posts.size(), window->LogRows(), window->MessagesShown(), faults, sessionEvents,
      bot.state().totalCount.load(), bot.state().currentCount.load(), bot.state().errorCount.load());

  net::SetTransferLimits(net::TransferLimits{});
  net::CookieStore::Instance().Clear();
  if (!allEnded) {
    // Workers may still use them: left alone rather than destroyed under a running thread.
    (void)b.release();
    (void)window.release();
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (const char* s = std::getenv("VANTREL_STRESS_SECONDS")) gSeconds = std::atoi(s);
  if (const char* s = std::getenv("VANTREL_STRESS_SEED"))
    gSeed = std::strtoull(s, nullptr, 10);
  else
    gSeed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--seconds=", 0) == 0) {
      gSeconds = std::atoi(arg.c_str() + 10);
    } else if (arg.rfind("--seed=", 0) == 0) {
      gSeed = std::strtoull(arg.c_str() + 7, nullptr, 10);
    } else {
      std::fprintf(stderr, "unknown argument %s (--seconds=N, --seed=N)\n", arg.c_str());
      return 2;
    }
  }
  gSeconds = std::max(gSeconds, 3);
  return RUN_ALL_TESTS();
}
