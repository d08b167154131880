#pragma once

#include "bot/clock.h"

#include <cstdint>
#include <map>
#include <utility>

namespace vantrel::testing {

// A clock whose time moves only when a test moves it, and whose tasks run
// only when a test runs them.
class VirtualClock : public bot::Clock {
 public:
  int64_t NowMs() override { return now_; }
  void At(int64_t dueMs, Task task) override { tasks_.emplace(dueMs, std::move(task)); }

  // Runs the first task due at or before `limit`, with the clock at its
  // time; false when there is none.
  bool RunNext(int64_t limit) {
    if (tasks_.empty() || tasks_.begin()->first > limit) return false;
    const auto first = tasks_.begin();
    if (first->first > now_) now_ = first->first;
    Task task = std::move(first->second);
    tasks_.erase(first);
    task();
    return true;
  }
  void MoveTo(int64_t ms) {
    if (ms > now_) now_ = ms;
  }

 private:
  int64_t now_ = 0;
  std::multimap<int64_t, Task> tasks_;
};

}  // namespace vantrel::testing
