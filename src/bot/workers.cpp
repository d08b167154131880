#include "bot/workers.h"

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
  std::thread(std::move(task)).detach();
}

void SetWorkerStarter(WorkerStarter starter) {
  std::lock_guard<std::mutex> lock(StarterMutex());
  Starter() = std::move(starter);
}

}  // namespace vantrel::bot
