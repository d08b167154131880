#pragma once

#include <chrono>
#include <functional>

namespace vantrel::platform {

// Runs a task on a worker thread of its own at once: a waiting worker of an
// earlier task takes it, else a new one starts, so a task never waits behind
// another (one that hangs in a request, say). Workers are never joined; one
// left without a task for a minute ends. Tests may replace the starter to
// count or run tasks themselves.
using WorkerStarter = std::function<void(std::function<void()>)>;
void StartWorker(std::function<void()> task);
void SetWorkerStarter(WorkerStarter starter);  // empty: back to real threads
// Waits until no worker runs or is about to run a task, at most `limit`; true when none does.
bool WaitForWorkers(std::chrono::milliseconds limit);

}  // namespace vantrel::platform
