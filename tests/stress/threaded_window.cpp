/*
 * Keeps a window's controls, timers and log in maps under mu_, and runs handlers and tasks on one
 * thread. Start launches Loop, which empties the task queue first and then sleeps until the
 * earliest timer is due; Post, SetTimerPeriod and Stop wake it when that plan may have changed.
 * Handlers are called with mu_ released, so they can use the control operations themselves.
 * Operations that break the rules are noted for Misuses instead of stopping the run.
 */
#include "threaded_window.h"

#include "bot/controls.h"
#include "net/text.h"

#include <algorithm>
#include <utility>

namespace vantrel::testing {

using namespace controls;

ThreadedWindow::ThreadedWindow(int scale) : scale_(std::max(scale, 1)) {
  for (const TextDefault& d : kNumberDefaults) texts_[std::string(d.box)] = d.text;
  texts_[std::string(kThreadListBox)] = "";
  texts_[std::string(kReplyTextBox)] = "";
  // Every option off; the stress run sets the ones it exercises.
  for (const CheckDefault& d : kCheckDefaults) checked_[std::string(d.box)] = false;
  enabled_ = {{std::string(kStartButton), true}, {std::string(kPauseButton), false}};
  // Indexing creates each timer with period 0, which means off. TimerPeriod and SetTimerPeriod
  // report a name that is in neither this list nor bound by BindTimer.
  for (Name t : kBotTimers) timers_[std::string(t)];
}

ThreadedWindow::~ThreadedWindow() { Stop(); }

ThreadedWindow::Clock::duration ThreadedWindow::Scaled(int ms) const {
  // The product is taken in 64 bits before the division, so little is lost to rounding: 50 ms at
  // scale 100 gives 50000 / 100 = 500 microseconds. The floor of 1 microsecond matters at large
  // scales: 1 ms at scale 2000 would divide to 0, and a timer's next tick would then be due at the
  // very moment of this one.
  return std::max<Clock::duration>(std::chrono::microseconds(int64_t{ms} * 1000 / scale_),
                                   std::chrono::microseconds(1));
}

void ThreadedWindow::BindTimer(std::string_view timer, std::function<void()> handler) {
  std::lock_guard lock(mu_);
  timers_[std::string(timer)].handler = std::move(handler);
}

void ThreadedWindow::BindClick(std::string_view button, std::function<void()> handler) {
  std::lock_guard lock(mu_);
  clicks_[std::string(button)] = std::move(handler);
}

void ThreadedWindow::Start() {
  thread_ = std::thread([this] { Loop(); });
}

void ThreadedWindow::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The joinable test lets the destructor call Stop again after an explicit Stop, or without any
  // Start.
  if (thread_.joinable()) thread_.join();
}

void ThreadedWindow::Loop() {
  std::unique_lock lock(mu_);
  windowThread_ = std::this_thread::get_id();
  while (!stopping_) {
    // Queued tasks go before timers, even overdue ones: a tick waits until the queue is empty.
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
      continue;
    }
    Timer* next = nullptr;
    for (auto& [name, t] : timers_) {
      // Picks the running timer with the earliest due time; on a tie the first name in map order
      // wins.
      if (t.period > 0 && (next == nullptr || t.due < next->due)) next = &t;
    }
    if (next == nullptr) {
      wake_.wait(lock);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (next->due > now) {
      // The wait may end early because of a new task, a changed period or a stop, so the choice is
      // made afresh rather than firing this timer.
      wake_.wait_until(lock, next->due);
      continue;
    }
    // Like a widget timer: the next tick counts from this one, late ticks are not made up.
    next->due = now + Scaled(next->period);
    // The handler is copied while mu_ is held, and next is not touched after the unlock. Since due
    // was already moved on, a handler that stops or changes its own timer has the last word.
    std::function<void()> handler = next->handler;
    lock.unlock();
    if (handler) handler();
    lock.lock();
  }
}

void ThreadedWindow::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool ThreadedWindow::OnWindowThread() const {
  std::lock_guard lock(mu_);
  return std::this_thread::get_id() == windowThread_;
}

bool ThreadedWindow::Click(std::string_view button) {
  std::function<void()> handler;
  {
    std::lock_guard lock(mu_);
    if (std::this_thread::get_id() != windowThread_) Misuse("a click off the window thread");
    const auto on = enabled_.find(button);
    // An unknown button counts as disabled.
    if (on == enabled_.end() || !on->second) return false;
    const auto bound = clicks_.find(button);
    if (bound != clicks_.end()) handler = bound->second;
  }
  // Called without mu_, as the handler may read or set controls. An enabled button with no handler
  // bound still returns true.
  if (handler) handler();
  return true;
}

// The box holds the converted CP936 bytes, and ReadText returns those, not the UTF-8 passed in.
void ThreadedWindow::SetUtf8(std::string_view box, std::string_view utf8) { SetText(box, net::Utf8ToCp936(utf8)); }

void ThreadedWindow::Check(std::string_view checkBox, bool on) {
  std::lock_guard lock(mu_);
  checked_[std::string(checkBox)] = on;
}

std::size_t ThreadedWindow::MessagesShown() const {
  std::lock_guard lock(mu_);
  return messages_;
}

std::size_t ThreadedWindow::LogRows() const {
  std::lock_guard lock(mu_);
  return log_.size();
}

std::vector<std::string> ThreadedWindow::Misuses() const {
  std::lock_guard lock(mu_);
  return misuses_;
}

void ThreadedWindow::Misuse(std::string what) {
  // Notes after the twentieth are dropped, so the list stays short when one fault repeats.
  if (misuses_.size() < 20) misuses_.push_back(std::move(what));
}

std::string ThreadedWindow::ReadText(std::string_view box) {
  std::lock_guard lock(mu_);
  const auto it = texts_.find(box);
  // A box never set reads as empty and is not noted as a misuse.
  return it == texts_.end() ? std::string() : it->second;
}

void ThreadedWindow::SetText(std::string_view box, std::string_view text) {
  std::lock_guard lock(mu_);
  texts_[std::string(box)] = text;
}

void ThreadedWindow::AppendText(std::string_view box, std::string_view text) {
  std::lock_guard lock(mu_);
  texts_[std::string(box)] += text;
}

void ThreadedWindow::SetCaption(std::string_view control, std::string_view caption) {
  std::lock_guard lock(mu_);
  captions_[std::string(control)] = caption;
}

std::string ThreadedWindow::Caption(std::string_view control) {
  std::lock_guard lock(mu_);
  const auto it = captions_.find(control);
  return it == captions_.end() ? std::string() : it->second;
}

bool ThreadedWindow::IsChecked(std::string_view checkBox) {
  std::lock_guard lock(mu_);
  const auto it = checked_.find(checkBox);
  return it != checked_.end() && it->second;
}

void ThreadedWindow::SetEnabled(std::string_view button, bool enabled) {
  std::lock_guard lock(mu_);
  enabled_[std::string(button)] = enabled;
}

bool ThreadedWindow::IsEnabled(std::string_view button) {
  std::lock_guard lock(mu_);
  const auto it = enabled_.find(button);
  return it != enabled_.end() && it->second;
}

int ThreadedWindow::TimerPeriod(std::string_view timer) {
  std::lock_guard lock(mu_);
  const auto it = timers_.find(timer);
  if (it == timers_.end()) {
    Misuse("the period of an unknown timer " + std::string(timer));
    return 0;
  }
  return it->second.period;
}

void ThreadedWindow::SetTimerPeriod(std::string_view timer, int ms) {
  {
    std::lock_guard lock(mu_);
    const auto it = timers_.find(timer);
    if (it == timers_.end()) {
      Misuse("an unknown timer set: " + std::string(timer));
      return;
    }
    Timer& t = it->second;
    if (ms <= 0) {
      // Loop passes over a timer with period 0; its handler stays bound for a later restart.
      t.period = 0;
    } else if (t.period != ms) {
      // Only a changed period restarts the count. Setting 500 again on a timer at 500 leaves its
      // due time alone, while going from 500 to 200 at scale 10 makes it due 20 ms from now.
      t.period = ms;
      t.due = Clock::now() + Scaled(ms);
    }
  }
  // Loop may be asleep until an older due time, or with no timer running at all, and must look
  // again.
  wake_.notify_all();
}

int ThreadedWindow::AddLogRow(std::string_view address, std::string_view content, std::string_view status) {
  std::lock_guard lock(mu_);
  const int handle = ++lastHandle_;
  auto& row = log_[handle];
  // The row is already in the map here, so the size counts it and the first row is numbered 1.
  // Column 1 is left empty.
  row[0] = std::to_string(log_.size());
  row[2] = address;
  row[3] = content;
  row[4] = status;
  return handle;
}

void ThreadedWindow::SetLogCell(int row, int column, std::string_view text) {
  std::lock_guard lock(mu_);
  const auto it = log_.find(row);
  // Nobody deletes rows here, so every handle the bot uses must be one it was given.
  if (it == log_.end()) return Misuse("a log cell of a row never added: " + std::to_string(row));
  // Only columns 2 to 4, the address, content and status, can be rewritten; the row number in
  // column 0 stays as AddLogRow set it.
  if (column < 2 || column > 4) return Misuse("log column " + std::to_string(column));
  it->second[static_cast<std::size_t>(column)] = text;
}

void ThreadedWindow::ShowMessage(std::string_view, std::string_view) {
  std::lock_guard lock(mu_);
  ++messages_;
}

bool ThreadedWindow::AskYesNo(std::string_view, std::string_view) {
  std::lock_guard lock(mu_);
  ++messages_;
  // The answer is no, at once, and the question counts in MessagesShown.
  return false;
}

void ThreadedWindow::OpenAddress(std::string_view address) {
  std::lock_guard lock(mu_);
  Misuse("an address opened: " + std::string(address));
}

void ThreadedWindow::EndProgram(int exitCode) {
  std::lock_guard lock(mu_);
  // The call is only noted: it returns, and the process and the window thread go on.
  Misuse("the program ended with " + std::to_string(exitCode));
}

}  // namespace vantrel::testing
