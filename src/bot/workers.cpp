#include "bot/workers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel::bot {
namespace {
std::mutex& StarterMutex() {
  static std::mutex m;
  return m;
}
WorkerStarter& Starter() {
  static WorkerStarter starter;
  return starter;
}
// The worker threads running a task now.
struct Live {
  std::mutex mu;
  std::condition_variable none;
  int count = 0;
};
Live& Workers() {
  static Live* live = new Live;  // never destroyed: a worker may end after main()
  return *live;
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
  Live& live = Workers();
  {
    std::lock_guard lock(live.mu);
    ++live.count;
  }
  std::thread([task = std::move(task), &live] {
    task();
    std::lock_guard lock(live.mu);
    if (--live.count == 0) live.none.notify_all();
  }).detach();
}

bool WaitForWorkers(std::chrono::milliseconds limit) {
  Live& live = Workers();
  std::unique_lock lock(live.mu);
  return live.none.wait_for(lock, limit, [&] { return live.count == 0; });
}

void SetWorkerStarter(WorkerStarter starter) {
  std::lock_guard<std::mutex> lock(StarterMutex());
  Starter() = std::move(starter);
}

}  // namespace vantrel::bot
