#include "platform/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using vantrel::platform::StartWorker;
using vantrel::platform::WaitForWorkers;
using namespace std::chrono_literals;

namespace {

// A task that waits until it is let go, and says which thread ran it.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  void Wait() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return open; });
  }
  void Open() {
    {
      std::lock_guard lock(mu);
      open = true;
    }
    cv.notify_all();
  }
};

}  // namespace

// Tasks one after another run on the worker that waits for them, not on a
// new thread each; a task that hangs never holds up the next one, which gets
// a worker of its own; WaitForWorkers tells when every task has ended.
TEST(Workers, AWaitingWorkerTakesTheNextTaskAndNoTaskWaitsBehindAHungOne) {
  ASSERT_TRUE(WaitForWorkers(5s));
  // A thread's own number (a thread id may be given again once its thread has ended).
  static std::atomic<int> numbered{0};
  std::mutex mu;
  std::set<int> threads;
  for (int i = 0; i < 20; ++i) {
    StartWorker([&] {
      thread_local const int mine = ++numbered;
      std::lock_guard lock(mu);
      threads.insert(mine);
    });
    ASSERT_TRUE(WaitForWorkers(5s));
  }
  EXPECT_EQ(threads.size(), 1u);  // the same worker each time

  Gate hung;
  std::atomic<int> ran{0};
  StartWorker([&] { hung.Wait(); });
  for (int i = 0; i < 3; ++i) StartWorker([&] { ++ran; });  // handed over together, while one worker hangs
  for (int i = 0; i < 500 && ran < 3; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ran.load(), 3);
  EXPECT_FALSE(WaitForWorkers(50ms));  // the hung task has not ended
  hung.Open();
  EXPECT_TRUE(WaitForWorkers(5s));
}
