#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::bot {

// The window as the bot sees it: the control operations, each addressed by
// the control's layout name and each done when it returns, from any thread.
// Texts are code page 936 bytes; edit boxes separate lines with "\r\n".
class WindowPort {
 public:
  virtual ~WindowPort() = default;

  // Edit boxes.
  virtual std::string ReadText(std::string_view box) = 0;
  virtual void SetText(std::string_view box, std::string_view text) = 0;
  virtual void AppendText(std::string_view box, std::string_view text) = 0;

  // Labels, group boxes, and the window itself under controls::kWindow.
  virtual void SetCaption(std::string_view control, std::string_view caption) = 0;
  virtual std::string Caption(std::string_view control) = 0;

  virtual bool IsChecked(std::string_view checkBox) = 0;
  virtual void SetEnabled(std::string_view button, bool enabled) = 0;
  virtual bool IsEnabled(std::string_view button) = 0;

  // Timers: the same period changes nothing; another period above 0 starts
  // the count afresh; 0 or less stops the timer, which then reads 0.
  virtual int TimerPeriod(std::string_view timer) = 0;
  virtual void SetTimerPeriod(std::string_view timer, int ms) = 0;

  // Activity log: AddLogRow appends a row with its number, its time and
  // columns 2 to 4 (address, content, status), and returns a handle that
  // stays with that row; SetLogCell writes column 2, 3 or 4 of the row, or
  // nothing once the user has deleted or cleared it.
  virtual int AddLogRow(std::string_view address, std::string_view content, std::string_view status) = 0;
  virtual void SetLogCell(int row, int column, std::string_view text) = 0;

  // A message with an OK button. The calling thread waits until it is closed;
  // the window stays usable meanwhile.
  virtual void ShowMessage(std::string_view title, std::string_view text) = 0;
  // A notice by the tray icon, for a user whose window is hidden in the tray;
  // nothing while the window is shown. Returns at once.
  virtual void ShowNotice(std::string_view title, std::string_view text) = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(std::string_view title, std::string_view text) = 0;
  // Shows an address in the user's default browser.
  virtual void OpenAddress(std::string_view address) = 0;
  // Ends the program at once with the exit code.
  virtual void EndProgram(int exitCode) = 0;

  // Runs steps, a few control operations, as one step of the window: no
  // click comes between them and a worker waits for the window once. Steps
  // must not wait for anything but the window (no request, no message).
  virtual void Together(const std::function<void()>& steps) { steps(); }
};

}  // namespace vantrel::bot
