#include "cli/console_view.h"

namespace vantrel::cli {

void ConsoleView::Push(Event event) {
  {
    std::lock_guard lock(mu_);
    events_.push_back(std::move(event));
  }
  wake_.notify_one();
}

void ConsoleView::SuccessCountsChanged(int total, int) {
  std::lock_guard lock(mu_);
  counts_.total = total;
  PushCounts();
}

void ConsoleView::ErrorCountChanged(int errors) {
  std::lock_guard lock(mu_);
  counts_.errors = errors;
  PushCounts();
}

void ConsoleView::HeldCountChanged(int held) {
  std::lock_guard lock(mu_);
  counts_.held = held;
  PushCounts();
}

void ConsoleView::PushCounts() {
  events_.push_back(counts_);
  wake_.notify_one();
}

void ConsoleView::End() { Push(Ended{}); }

std::optional<ConsoleView::Event> ConsoleView::Next(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mu_);
  if (!wake_.wait_until(lock, until, [this] { return !events_.empty(); })) return std::nullopt;
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

std::deque<ConsoleView::Event> ConsoleView::Drain() {
  std::lock_guard lock(mu_);
  return std::exchange(events_, {});
}

}  // namespace vantrel::cli
