#pragma once

#include "ui/seams.h"

#include <QObject>

#include <string_view>

class QWidget;

namespace vantrel::ui {

// The window's message boxes: a message with OK, a Yes/No question. Texts are
// UTF-8 and shown as plain text. Tests answer them through the seams.
class MessageBoxes : public QObject {
 public:
  MessageBoxes(QWidget* window, const Seams& seams);

  // A message with OK. The calling thread waits until it is closed; the
  // window stays usable meanwhile.
  void Show(std::string_view title, std::string_view text);
  // A message with OK that nobody waits for; on the window's thread.
  void ShowLater(std::string_view title, std::string_view text);
  bool AskYesNo(std::string_view title, std::string_view text);  // true for Yes; from any thread
  // The end of the program: the messages still open close, so that a worker
  // waiting for one goes on and ends.
  void CloseAll();

 private:
  QWidget* window_;
  const Seams& seams_;
};

}  // namespace vantrel::ui
