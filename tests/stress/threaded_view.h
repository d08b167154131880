#pragma once

// The window for runs on real threads, in memory: what the bot reports is
// kept under one mutex, from whichever thread reports it, and the user's
// clicks and settings run on one window thread of its own, in the order
// they were posted, as in the real window. A message box returns at once.

#include "bot/bot.h"
#include "bot/events.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::testing {

class ThreadedView : public bot::Observer {
 public:
  ThreadedView() = default;
  ~ThreadedView() override;
  ThreadedView(const ThreadedView&) = delete;
  ThreadedView& operator=(const ThreadedView&) = delete;

  void Start();
  // Joins the window thread; tasks not yet run are dropped.
  void Stop();
  // Runs the task on the window thread, after what is already queued.
  void Post(std::function<void()> task);

  // Clicks as the user makes them, on the window thread: 启动 only while the
  // bot is not running, 暂停 only while it is. True when the click went to the bot.
  bool ClickStart(bot::Bot& bot);
  bool ClickPause(bot::Bot& bot);
  bool StartEnabled() const;

  std::size_t MessagesShown() const;
  std::size_t LogRows() const;
  // Reports that broke the observer's contract (an outcome for a row never
  // added, or for one that was not waiting for it; a click off the window
  // thread; a message while the bot runs).
  std::vector<std::string> Misuses() const;

  // bot::Observer
  void RunningChanged(bool running) override;
  void WaitChanged(bot::Wait) override {}
  void CaptionChanged(bot::RunCaption) override {}
  void SuccessCountsChanged(int, int) override {}
  void ErrorCountChanged(int) override {}
  void HeldCountChanged(int) override {}
  void RowAdded(bot::RowId row, const bot::LogRow& content) override;
  void RowFinished(bot::RowId row, bot::RowOutcome outcome, const std::string& words) override;
  void AccountReading() override {}
  void AccountRead(const forum::AccountPanel&) override {}
  void Notify(const bot::Message&) override {}
  void RunEnded(const bot::Ending& ending) override;

 private:
  void Loop();
  void Misuse(std::string what);  // callers hold mu_

  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::thread thread_;
  std::thread::id windowThread_;
  bool stopping_ = false;
  std::deque<std::function<void()>> tasks_;
  bool running_ = false;
  std::map<bot::RowId, bot::RowOutcome> rows_;
  std::size_t messages_ = 0;
  std::vector<std::string> misuses_;
};

}  // namespace vantrel::testing
