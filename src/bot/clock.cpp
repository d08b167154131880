#include "bot/clock.h"

#include <algorithm>
#include <utility>

namespace vantrel::bot {

SteadyClock::SteadyClock(int speedUp)
    : speedUp_(std::max(speedUp, 1)), start_(std::chrono::steady_clock::now()), thread_([this] { Loop(); }) {}

SteadyClock::~SteadyClock() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

int64_t SteadyClock::NowMs() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * speedUp_ / 1000;
}

std::chrono::steady_clock::time_point SteadyClock::WallTime(int64_t ms) const {
  // Rounded up, so that NowMs() has reached `ms` when the thread wakes.
  return start_ + std::chrono::microseconds((ms * 1000 + speedUp_ - 1) / speedUp_);
}

void SteadyClock::At(int64_t dueMs, Task task) {
  {
    std::lock_guard lock(mu_);
    tasks_.emplace(dueMs, std::move(task));  // after the tasks of the same moment
  }
  wake_.notify_all();
}

void SteadyClock::Loop() {
  std::unique_lock lock(mu_);
  while (!stopping_) {
    if (tasks_.empty()) {
      wake_.wait(lock);
      continue;
    }
    const auto first = tasks_.begin();
    if (first->first > NowMs()) {
      wake_.wait_until(lock, WallTime(first->first));
      continue;
    }
    Task task = std::move(first->second);
    tasks_.erase(first);
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace vantrel::bot
