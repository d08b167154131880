#include "threaded_view.h"

#include <utility>

namespace vantrel::testing {

ThreadedView::~ThreadedView() { Stop(); }

void ThreadedView::Start() {
  thread_ = std::thread([this] { Loop(); });
}

void ThreadedView::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ThreadedView::Loop() {
  std::unique_lock lock(mu_);
  windowThread_ = std::this_thread::get_id();
  while (!stopping_) {
    if (tasks_.empty()) {
      // A wait can end without cause, so the loop goes back to test stopping_ and the queue again.
      wake_.wait(lock);
      continue;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    // The task runs without mu_, since a click or Post inside it locks mu_ again and the mutex is
    // not recursive.
    lock.unlock();
    task();
    lock.lock();
  }
}

void ThreadedView::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool ThreadedView::ClickStart(bot::Bot& bot) {
  {
    std::lock_guard lock(mu_);
    if (std::this_thread::get_id() != windowThread_) Misuse("a click off the window thread");
    if (running_) return false;
  }
  bot.StartBot();
  return true;
}

bool ThreadedView::ClickPause(bot::Bot& bot) {
  {
    std::lock_guard lock(mu_);
    if (std::this_thread::get_id() != windowThread_) Misuse("a click off the window thread");
    if (!running_) return false;
  }
  bot.PauseBot();
  return true;
}

bool ThreadedView::StartEnabled() const {
  std::lock_guard lock(mu_);
  return !running_;
}

std::size_t ThreadedView::MessagesShown() const {
  std::lock_guard lock(mu_);
  return messages_;
}

std::size_t ThreadedView::LogRows() const {
  std::lock_guard lock(mu_);
  return rows_.size();
}

std::vector<std::string> ThreadedView::Misuses() const {
  std::lock_guard lock(mu_);
  return misuses_;
}

void ThreadedView::Misuse(std::string what) {
  // Only the first 20 are kept, so a full list may stand for more.
  if (misuses_.size() < 20) misuses_.push_back(std::move(what));
}

void ThreadedView::RunningChanged(bool running) {
  std::lock_guard lock(mu_);
  running_ = running;
}

void ThreadedView::RowAdded(bot::RowId row, const bot::LogRow& content) {
  std::lock_guard lock(mu_);
  // emplace leaves an existing row alone: a duplicate keeps its first outcome.
  if (!rows_.emplace(row, content.outcome).second) Misuse("row " + std::to_string(row) + " added twice");
}

void ThreadedView::RowFinished(bot::RowId row, bot::RowOutcome outcome, const std::string& /*words*/) {
  std::lock_guard lock(mu_);
  const auto it = rows_.find(row);
  if (it == rows_.end()) {
    Misuse("an outcome for row " + std::to_string(row) + ", never added");
  } else if (it->second != bot::RowOutcome::kPending) {
    Misuse("a second outcome for row " + std::to_string(row));
  } else {
    it->second = outcome;
  }
}

void ThreadedView::RunEnded(const bot::Ending& ending) {
  std::lock_guard lock(mu_);
  if (ending.reason != bot::RunEnd::kNotSignedIn && ending.reason != bot::RunEnd::kForumStopped) return;
  // A stop's message comes after the pause it explains.
  if (running_) Misuse("a message while the bot runs");
  ++messages_;
}

}  // namespace vantrel::testing
