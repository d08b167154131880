#pragma once

// The window in memory for runs on real threads. Any thread may call the
// control operations (one mutex guards the window's state); the timers fire
// on one window thread of its own, where every tick handler, every click and
// every posted task runs, as in the real window. Time runs `scale` times
// faster than the clock: a timer of period P ms fires every P/scale ms.
// A message box returns at once.

#include "bot/window_port.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::testing {

class ThreadedWindow : public bot::WindowPort {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ThreadedWindow(int scale);
  ~ThreadedWindow() override;
  ThreadedWindow(const ThreadedWindow&) = delete;
  ThreadedWindow& operator=(const ThreadedWindow&) = delete;

  // Handlers are bound before Start.
  void BindTimer(std::string_view timer, std::function<void()> handler);
  void BindClick(std::string_view button, std::function<void()> handler);
  void Start();
  // Joins the window thread; tasks not yet run are dropped, timers fire no more.
  void Stop();

  // Runs the task on the window thread, after what is already queued.
  void Post(std::function<void()> task);
  // A click as the user makes it: the button's handler runs only when the
  // button is enabled. Call it on the window thread; true when it ran.
  bool Click(std::string_view button);
  bool OnWindowThread() const;

  // Test side: set boxes and check boxes as the user does (UTF-8 in).
  void SetUtf8(std::string_view box, std::string_view utf8);
  void Check(std::string_view checkBox, bool on);
  std::size_t MessagesShown() const;
  std::size_t LogRows() const;
  // Control operations that broke the window's contract (a log handle never
  // handed out, a column beyond the log's, a timer the window does not have).
  std::vector<std::string> Misuses() const;

  // WindowPort.
  std::string ReadText(std::string_view box) override;
  void SetText(std::string_view box, std::string_view text) override;
  void AppendText(std::string_view box, std::string_view text) override;
  void SetCaption(std::string_view control, std::string_view caption) override;
  std::string Caption(std::string_view control) override;
  bool IsChecked(std::string_view checkBox) override;
  void SetEnabled(std::string_view button, bool enabled) override;
  bool IsEnabled(std::string_view button) override;
  int TimerPeriod(std::string_view timer) override;
  void SetTimerPeriod(std::string_view timer, int ms) override;
  int AddLogRow(std::string_view address, std::string_view content, std::string_view status) override;
  void SetLogCell(int row, int column, std::string_view text) override;
  void ShowMessage(std::string_view title, std::string_view text) override;
  void ShowNotice(std::string_view, std::string_view) override {}
  bool AskYesNo(std::string_view title, std::string_view text) override;
  void OpenAddress(std::string_view address) override;
  void EndProgram(int exitCode) override;

 private:
  struct Timer {
    int period = 0;
    Clock::time_point due;
    std::function<void()> handler;
  };
  Clock::duration Scaled(int ms) const;
  void Loop();
  void Misuse(std::string what);  // callers hold mu_

  const int scale_;
  mutable std::mutex mu_;
  std::condition_variable wake_;
  std::thread thread_;
  std::thread::id windowThread_;
  bool stopping_ = false;
  std::deque<std::function<void()>> tasks_;
  std::map<std::string, Timer, std::less<>> timers_;
  std::map<std::string, std::function<void()>, std::less<>> clicks_;
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, std::string, std::less<>> captions_;
  std::map<std::string, bool, std::less<>> checked_;
  std::map<std::string, bool, std::less<>> enabled_;
  std::map<int, std::array<std::string, 5>> log_;  // by handle
  int lastHandle_ = 0;
  std::size_t messages_ = 0;
  std::vector<std::string> misuses_;
};

}  // namespace vantrel::testing
