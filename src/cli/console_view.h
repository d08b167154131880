#pragma once

#include "bot/events.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace vantrel::cli {

// The bot's observer on the console: each call is queued as it comes (the
// bot holds its lock meanwhile) and taken up on the console's own thread.
class ConsoleView : public bot::Observer {
 public:
  struct NewRow {
    bot::RowId row;
    bot::LogRow content;
  };
  struct RowDone {
    bot::RowId row;
    bot::RowOutcome outcome;
    std::string words;
  };
  struct Counts {
    int total;
    int held;
    int errors;
  };
  struct Ended {};  // an end signal, or the run's own deadline
  using Event = std::variant<bot::Wait, NewRow, RowDone, Counts, forum::AccountPanel, bot::Message, bot::Ending,
                             std::string /*a list read from the boards*/, Ended>;

  // The next event; nothing when `until` came first.
  std::optional<Event> Next(std::chrono::steady_clock::time_point until);
  // What is queued now, without waiting.
  std::deque<Event> Drain();
  // From any thread: ends the wait of Next.
  void End();

  void RunningChanged(bool) override {}
  void WaitChanged(bot::Wait wait) override { Push(wait); }
  void CaptionChanged(bot::RunCaption) override {}
  void SuccessCountsChanged(int total, int current) override;
  void ErrorCountChanged(int errors) override;
  void HeldCountChanged(int held) override;
  void RowAdded(bot::RowId row, const bot::LogRow& content) override { Push(NewRow{row, content}); }
  void RowFinished(bot::RowId row, bot::RowOutcome outcome, const std::string& words) override {
    Push(RowDone{row, outcome, words});
  }
  void AccountReading() override {}
  void AccountRead(const forum::AccountPanel& panel) override { Push(panel); }
  void Notify(const bot::Message& message) override { Push(message); }
  void RunEnded(const bot::Ending& ending) override { Push(ending); }
  void ThreadListRead(const std::string& list) override { Push(list); }

 private:
  void Push(Event event);
  void PushCounts();  // the lock held

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Event> events_;
  Counts counts_{0, 0, 0};
};

}  // namespace vantrel::cli
