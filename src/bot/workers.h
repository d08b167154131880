#pragma once

#include <chrono>
#include <functional>

namespace vantrel::bot {

// Starts a worker thread that is never joined; it ends with its task, or with
// the process. Tests may replace the starter to count or run tasks themselves.
using WorkerStarter = std::function<void(std::function<void()>)>;
void StartWorker(std::function<void()> task);
void SetWorkerStarter(WorkerStarter starter);  // empty: back to real threads
// Waits until no worker thread runs a task, at most `limit`; true when none does.
bool WaitForWorkers(std::chrono::milliseconds limit);

}  // namespace vantrel::bot
