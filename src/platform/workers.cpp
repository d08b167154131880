#include "platform/workers.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vantrel::platform {
namespace {
std::mutex& StarterMutex() {
  static std::mutex m;
  return m;
}
WorkerStarter& Starter() {
  static WorkerStarter starter;
  return starter;
}
// The workers: tasks handed over and not yet taken, workers waiting for one,
// and tasks not yet ended (taken or not).
struct Pool {
  std::mutex mu;
  std::condition_variable work;
  std::condition_variable none;
  std::deque<std::function<void()>> tasks;
  int waiting = 0;
  int unfinished = 0;
};
Pool& Workers() {
  static Pool* pool = new Pool;  // never destroyed: a worker may end after main()
  return *pool;
}

constexpr std::chrono::seconds kIdleEnd{60};

void WorkerLoop(Pool& pool) {
  std::unique_lock lock(pool.mu);
  for (;;) {
    ++pool.waiting;
    const bool handed = pool.work.wait_for(lock, kIdleEnd, [&] { return !pool.tasks.empty(); });
    --pool.waiting;
    if (!handed) return;  // a minute without a task
    std::function<void()> task = std::move(pool.tasks.front());
    pool.tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what it holds goes before the task counts as ended
    lock.lock();
    if (--pool.unfinished == 0) pool.none.notify_all();
  }
}

}  // namespace

void StartWorker(std::function<void()> task) {
  WorkerStarter starter;
  {
    std::lock_guard<std::mutex> lock(StarterMutex());
    starter = Starter();
  }
  if (starter) {
    starter(std::move(task));
    return;
  }
  Pool& pool = Workers();
  bool another;
  {
    std::lock_guard lock(pool.mu);
    ++pool.unfinished;
    pool.tasks.push_back(std::move(task));
    // Each task handed over and not yet taken has a waiting worker of its own, or a new one.
    another = static_cast<int>(pool.tasks.size()) > pool.waiting;
  }
  if (another) {
    std::thread([&pool] { WorkerLoop(pool); }).detach();
  } else {
    pool.work.notify_one();
  }
}

bool WaitForWorkers(std::chrono::milliseconds limit) {
  Pool& pool = Workers();
  std::unique_lock lock(pool.mu);
  return pool.none.wait_for(lock, limit, [&] { return pool.unfinished == 0; });
}

void SetWorkerStarter(WorkerStarter starter) {
  std::lock_guard<std::mutex> lock(StarterMutex());
  Starter() = std::move(starter);
}

}  // namespace vantrel::platform
