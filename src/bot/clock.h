#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vantrel::bot {

// Where the bot's time comes from and where its timers fire: the program
// runs on real time, tests on a virtual clock that they move forward.
class Clock {
 public:
  using Task = std::function<void()>;
  virtual ~Clock() = default;
  // Milliseconds on a count that never goes back.
  virtual int64_t NowMs() = 0;
  // Runs `task` once NowMs() has reached `dueMs`. Tasks run one at a time, in
  // the order they fall due (the same moment: in the order they were given).
  virtual void At(int64_t dueMs, Task task) = 0;
};

// Real time, with a thread of its own that runs the tasks. `speedUp` makes
// its time run that many times faster than the wall clock (stress runs).
// Destroying it stops the thread after the task it is running; tasks not yet
// due are dropped.
class SteadyClock final : public Clock {
 public:
  explicit SteadyClock(int speedUp = 1);
  ~SteadyClock() override;
  SteadyClock(const SteadyClock&) = delete;
  SteadyClock& operator=(const SteadyClock&) = delete;

  int64_t NowMs() override;
  void At(int64_t dueMs, Task task) override;

 private:
  void Loop();
  std::chrono::steady_clock::time_point WallTime(int64_t ms) const;

  const int speedUp_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::multimap<int64_t, Task> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace vantrel::bot
