#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <string_view>

namespace vantrel::ui {

// Places where the world is slow or interactive; tests replace them. The
// window holds them and its parts read them at the moment of use.
struct Seams {
  std::function<QString()> chooseImportFile;                        // "" when cancelled
  std::function<void(const QString&)> openAddress;                  // the default browser
  std::function<bool(const QString&, const QString&)> askYesNo;     // title, text
  std::function<void(const QString&, const QString&)> showMessage;  // title, text; returns when closed
  std::function<void()> trimMemory;                                 // give freed heap back
  std::function<std::size_t()> anonymousBytes;                      // anonymous memory resident
  std::function<void()> quit;                                       // the window was closed
  std::function<void(int)> endProgram;                              // instead of ending the process at once
};

// Shows a web address in the user's default browser. Only web addresses go
// there; a file or program path never does. On the window's thread.
void OpenWebAddress(const Seams& seams, std::string_view address);

}  // namespace vantrel::ui
