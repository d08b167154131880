#pragma once

// The bot's world in memory: a virtual clock whose timers fire only when a
// test moves it forward, worker threads run as queued tasks right after the
// tick that started them (so whole runs take microseconds), and an observer
// that records what the bot reports and what the window would show of it.

#include "bot/bot.h"
#include "bot/clock.h"
#include "bot/events.h"
#include "platform/workers.h"
#include "virtual_clock.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

// What the bot reported, and what the labels, buttons and log show of it.
class Recorder : public bot::Observer {
 public:
  struct Row {
    bot::RowId id;
    std::string address, text;
    bot::RowOutcome outcome;
    std::string words;
    int seconds = 0;
  };

  bool running = false;  // 启动 off, 暂停 on
  bot::Wait wait{};      // the wait label
  std::optional<bot::RunCaption> caption;
  std::optional<int> shownTotal, shownCurrent, shownErrors, shownHeld;  // the count labels, once written
  std::vector<Row> rows;                                                // the log as the user sees it
  std::vector<bot::Notice> notices, messages;
  std::vector<std::string> messageWords;  // the forum's words each message quoted
  std::vector<bot::RunEnd> endings;       // each end of a run, or wait for the user, in order
  std::vector<int> noticeSeconds;         // the gap each notice named
  int accountReadings = 0;
  std::vector<std::string> lists;  // lists the run read from the boards, as the window was given them
  std::optional<forum::AccountPanel> panel;
  // Events since the last StepDone: a window would not show them yet. Atomic:
  // StepDone comes after the bot's lock is released.
  std::atomic<int> unflushed{0};
  // Called after each event with its name; it may not call into the bot on this thread.
  std::function<void(const std::string& event)> after;

  void RunningChanged(bool r) override {
    running = r;
    Saw("running");
  }
  void WaitChanged(bot::Wait w) override {
    wait = w;
    Saw("wait");
  }
  void CaptionChanged(bot::RunCaption c) override {
    caption = c;
    Saw("caption");
  }
  void SuccessCountsChanged(int total, int current) override {
    shownTotal = total;
    shownCurrent = current;
    Saw("successes");
  }
  void ErrorCountChanged(int errors) override {
    shownErrors = errors;
    Saw("errors");
  }
  void RowAdded(bot::RowId id, const bot::LogRow& row) override {
    rows.push_back({id, row.address, row.text, row.outcome, row.words, row.seconds});
    Saw("row");
  }
  void HeldCountChanged(int held) override {
    shownHeld = held;
    Saw("held");
  }
  void RowFinished(bot::RowId id, bot::RowOutcome outcome, const std::string& words) override {
    for (Row& r : rows)
      if (r.id == id) {
        r.outcome = outcome;
        r.words = words;
      }
    Saw("row finished");
  }
  void ThreadListRead(const std::string& list) override {
    lists.push_back(list);
    Saw("list");
  }
  void AccountReading() override {
    ++accountReadings;
    Saw("account reading");
  }
  void AccountRead(const forum::AccountPanel& p) override {
    panel = p;
    Saw("account");
  }
  void Notify(const bot::Message& m) override {
    notices.push_back(m.notice);
    noticeSeconds.push_back(m.seconds);
    Saw("notice");
  }
  // The window's mapping: a stop the forum made is a notice and a message; the list's and texts' a notice.
  void RunEnded(const bot::Ending& e) override {
    endings.push_back(e.reason);
    switch (e.reason) {
      case bot::RunEnd::kNotSignedIn:
      case bot::RunEnd::kForumStopped:
        Notify(e.message);
        messages.push_back(e.message.notice);
        messageWords.push_back(e.message.words);
        Saw("message");
        break;
      case bot::RunEnd::kAllReplied:
      case bot::RunEnd::kNoThreadLeft:
      case bot::RunEnd::kNoTextFits:
        Notify(e.message);
        break;
      default:
        break;
    }
  }
  void StepDone() override { unflushed = 0; }

  std::vector<bot::RowOutcome> Outcomes() const {
    std::vector<bot::RowOutcome> out;
    for (const Row& r : rows) out.push_back(r.outcome);
    return out;
  }

 private:
  void Saw(const std::string& event) {
    ++unflushed;
    if (after) after(event);
  }
};

// Workers as queued tasks, and the clock that drives the bot's timers.
class Harness {
 public:
  Harness() : clock(std::make_shared<VirtualClock>()) {
    platform::SetWorkerStarter([this](std::function<void()> task) {
      if (runWorkersAtOnce) {
        ++workersStarted_;
        task();
        return;
      }
      workers_.push_back(std::move(task));
    });
  }
  ~Harness() { platform::SetWorkerStarter(nullptr); }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  std::shared_ptr<VirtualClock> clock;
  // When false, started workers wait until the test calls RunWorkers.
  bool autoRunWorkers = true;
  // When true, a started worker runs at once, inside the call that started
  // it, as a real thread may before its starter goes on.
  bool runWorkersAtOnce = false;

  int64_t Now() const { return clock->NowMs(); }
  int WorkersStarted() const { return workersStarted_; }
  std::size_t WorkersQueued() const { return workers_.size(); }

  // Runs the oldest queued worker task alone.
  void RunOneWorker() {
    if (workers_.empty()) return;
    auto task = std::move(workers_.front());
    workers_.pop_front();
    ++workersStarted_;
    task();
  }
  // Runs queued worker tasks (and the tasks they start) to the end.
  void RunWorkers() {
    while (!workers_.empty()) RunOneWorker();
  }
  // Moves the clock forward, firing every tick that falls due, in time order.
  void Advance(int64_t ms) {
    const int64_t target = Now() + ms;
    if (autoRunWorkers) RunWorkers();
    while (clock->RunNext(target)) {
      if (autoRunWorkers) RunWorkers();
    }
    clock->MoveTo(target);
  }

 private:
  std::deque<std::function<void()>> workers_;
  int workersStarted_ = 0;
};

}  // namespace vantrel::testing

namespace vantrel::bot {

inline void PrintTo(const Wait& w, std::ostream* os) {
  switch (w.status) {
    case WaitStatus::kCountdown:
      *os << "countdown";
      break;
    case WaitStatus::kPosting:
      *os << "posting";
      break;
    case WaitStatus::kPaused:
      *os << "paused";
      break;
    case WaitStatus::kResting:
      *os << "resting";
      break;
    case WaitStatus::kAllReplied:
      *os << "all replied";
      break;
    case WaitStatus::kNoThreadLeft:
      *os << "no thread left";
      break;
    case WaitStatus::kDailyCap:
      *os << "daily cap";
      break;
    case WaitStatus::kNoThreads:
      *os << "no threads";
      break;
    case WaitStatus::kNoTexts:
      *os << "no texts";
      break;
    case WaitStatus::kNoTextFits:
      *os << "no text fits";
      break;
    case WaitStatus::kReadingBoards:
      *os << "reading boards";
      break;
    case WaitStatus::kWaitingForThreads:
      *os << "waiting for threads";
      break;
  }
  if (w.status == WaitStatus::kCountdown) *os << " " << w.seconds;
}

}  // namespace vantrel::bot
