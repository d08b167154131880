#pragma once

// What the window tests of a whole run read besides the window's own
// controls: the practice forum's record of requests, and the message box
// that the run opened.
#include "forum_server.h"

#include <QApplication>
#include <QMessageBox>

#include <string>
#include <vector>

namespace vantrel::testing {

// The requests whose request line begins with the prefix.
inline int Count(const std::vector<practice::RecordedRequest>& requests, const std::string& prefix) {
  int n = 0;
  for (const auto& r : requests) n += r.requestLine.rfind(prefix, 0) == 0;
  return n;
}

// The message box on screen, or nullptr.
inline QMessageBox* OpenMessage() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

}  // namespace vantrel::testing
