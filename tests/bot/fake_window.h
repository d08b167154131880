#pragma once

// The window in memory, with timers on a virtual clock: ticks fire only when
// a test advances the clock, and worker threads run as queued tasks right
// after the handler that started them, so whole runs take microseconds.

#include "bot/controls.h"
#include "bot/window_port.h"
#include "bot/workers.h"
#include "net/text.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::testing {

inline std::string G(std::string_view utf8) { return net::Utf8ToCp936(utf8); }

class FakeWindow : public bot::WindowPort {
 public:
  using Row = std::array<std::string, 5>;

  FakeWindow() {
    using namespace controls;
    for (const TextDefault& d : kNumberDefaults) texts_[std::string(d.box)] = d.text;
    texts_[std::string(kThreadListBox)] = "";
    texts_[std::string(kReplyTextBox)] = "";
    for (const CheckDefault& d : kCheckDefaults) checked_[std::string(d.box)] = d.checked;
    enabled_ = {{std::string(kStartButton), true}, {std::string(kPauseButton), false}};
    for (controls::Name t : kBotTimers) timers_[std::string(t)] = Timer{};
    bot::SetWorkerStarter([this](std::function<void()> task) {
      if (runWorkersAtOnce) {
        ++workersStarted_;
        task();
        return;
      }
      workers_.push_back(std::move(task));
    });
  }
  ~FakeWindow() override { bot::SetWorkerStarter(nullptr); }

  // Test side.
  void Set(std::string_view box, std::string_view utf8) { texts_[std::string(box)] = G(utf8); }
  void SetRaw(std::string_view box, std::string bytes) { texts_[std::string(box)] = std::move(bytes); }
  void Check(std::string_view box, bool on) { checked_[std::string(box)] = on; }
  void Bind(std::string_view timer, std::function<void()> handler) {
    timers_[std::string(timer)].handler = std::move(handler);
  }
  int64_t Now() const { return now_; }
  int WorkersStarted() const { return workersStarted_; }
  const std::vector<Row>& Log() const { return log_; }
  const std::vector<std::string>& Messages() const { return messages_; }
  std::string CaptionUtf8(std::string_view control) { return net::Cp936ToUtf8(Caption(control)); }
  std::vector<std::string> StatusesUtf8() const {
    std::vector<std::string> out;
    for (const Row& r : log_) out.push_back(net::Cp936ToUtf8(r[4]));
    return out;
  }

  // When false, started workers wait until the test calls RunWorkers.
  bool autoRunWorkers = true;
  // When true, a started worker runs at once, inside the call that started
  // it, as a real thread may before its starter goes on.
  bool runWorkersAtOnce = false;
  std::size_t WorkersQueued() const { return workers_.size(); }

  // Runs the oldest queued worker task alone.
  void RunOneWorker() {
    if (workers_.empty()) return;
    auto task = std::move(workers_.front());
    workers_.pop_front();
    ++workersStarted_;
    task();
  }

  // Runs queued worker tasks (and the tasks they start) to the end.
  void RunWorkers() {
    while (!workers_.empty()) {
      auto task = std::move(workers_.front());
      workers_.pop_front();
      ++workersStarted_;
      task();
    }
  }

  // Moves the clock forward, firing every tick that falls due, in time order.
  void Advance(int64_t ms) {
    const int64_t target = now_ + ms;
    if (autoRunWorkers) RunWorkers();
    for (;;) {
      std::string next;
      int64_t due = 0;
      for (auto& [name, t] : timers_) {
        if (t.period > 0 && t.due <= target && (next.empty() || t.due < due)) {
          next = name;
          due = t.due;
        }
      }
      if (next.empty()) break;
      if (due > now_) now_ = due;
      Timer& t = timers_[next];
      t.due += t.period;
      if (t.handler) t.handler();
      if (autoRunWorkers) RunWorkers();
    }
    if (target > now_) now_ = target;
  }

  // WindowPort.
  std::string ReadText(std::string_view box) override { return texts_[std::string(box)]; }
  void SetText(std::string_view box, std::string_view text) override { texts_[std::string(box)] = text; }
  void AppendText(std::string_view box, std::string_view text) override { texts_[std::string(box)] += text; }
  void SetCaption(std::string_view control, std::string_view caption) override {
    captions_[std::string(control)] = caption;
    if (onWrite) onWrite(control);
  }
  // Called after each caption or timer period is written: a test's way into
  // the middle of a cycle.
  std::function<void(std::string_view control)> onWrite;
  std::string Caption(std::string_view control) override { return captions_[std::string(control)]; }
  bool IsChecked(std::string_view box) override { return checked_[std::string(box)]; }
  void SetEnabled(std::string_view button, bool on) override { enabled_[std::string(button)] = on; }
  bool IsEnabled(std::string_view button) override { return enabled_[std::string(button)]; }
  int TimerPeriod(std::string_view timer) override { return timers_[std::string(timer)].period; }
  void SetTimerPeriod(std::string_view timer, int ms) override {
    Timer& t = timers_[std::string(timer)];
    if (ms <= 0) {
      t.period = 0;
    } else if (t.period != ms) {
      t.period = ms;
      t.due = now_ + ms;
    }
    if (onWrite) onWrite(timer);
  }
  int AddLogRow(std::string_view address, std::string_view content, std::string_view status) override {
    log_.push_back(
        Row{std::to_string(log_.size() + 1), "t", std::string(address), std::string(content), std::string(status)});
    handles_.push_back(++lastHandle_);
    return lastHandle_;
  }
  void SetLogCell(int row, int column, std::string_view text) override {
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == row && column >= 0 && column < 5) log_[i][column] = text;
    }
  }
  // The user's log menu: delete one row, or clear them all.
  void DeleteLogRow(std::size_t index) {
    log_.erase(log_.begin() + static_cast<std::ptrdiff_t>(index));
    handles_.erase(handles_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void ClearLog() {
    log_.clear();
    handles_.clear();
  }
  void ShowMessage(std::string_view title, std::string_view text) override {
    messages_.push_back(net::Cp936ToUtf8(title) + "|" + net::Cp936ToUtf8(text));
  }
  void ShowNotice(std::string_view title, std::string_view text) override {
    notices.push_back(net::Cp936ToUtf8(title) + "|" + net::Cp936ToUtf8(text));
  }
  bool AskYesNo(std::string_view title, std::string_view text) override {
    messages_.push_back(net::Cp936ToUtf8(title) + "|" + net::Cp936ToUtf8(text));
    return answerYes;
  }
  void OpenAddress(std::string_view address) override { opened.emplace_back(address); }
  void EndProgram(int code) override { endedWith = code; }

  bool answerYes = false;
  std::vector<std::string> opened;
  std::vector<std::string> notices;  // title|text, UTF-8
  int endedWith = -1;

 private:
  struct Timer {
    int period = 0;
    int64_t due = 0;
    std::function<void()> handler;
  };
  int64_t now_ = 0;
  std::map<std::string, std::string> texts_;
  std::map<std::string, std::string> captions_;
  std::map<std::string, bool> checked_;
  std::map<std::string, bool> enabled_;
  std::map<std::string, Timer> timers_;
  std::vector<Row> log_;
  std::vector<int> handles_;
  int lastHandle_ = 100;  // unlike the rows' indexes
  std::vector<std::string> messages_;
  std::deque<std::function<void()>> workers_;
  int workersStarted_ = 0;
};

}  // namespace vantrel::testing
