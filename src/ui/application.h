#pragma once

#include "bot/bot.h"
#include "ui/main_window.h"

#include <chrono>
#include <memory>
#include <string>

class QTimer;

namespace vantrel::ui {

class CookieBridge;

// Start-up's update offer, given the version the maker's update page names
// (forum::PublishedVersion): when it names another version, offers the
// download; on Yes it opens the download address and ends the program. A
// page that names no version is no news: start-up goes on without asking.
void OfferUpdate(MainWindow& window, std::string_view makerSite, std::string_view publishedVersion);

// The whole program around its window: the window, the cookie bridge between
// the browser and the program's requests, and the bot bound to the controls.
class Application {
 public:
  explicit Application(Settings settings);
  ~Application();

  // Shows the window and starts it up: the sign-in task's reset, then the
  // update check on a worker, its offer (which may end the program), and the
  // forum page once the check has its answer or its deadline has passed.
  void Start();

  // The end of the program, after the event loop: the settings written, the
  // bot stopped and its workers given `workersLimit` to end, then the browser
  // closed. True when every worker has ended, so that the application may go
  // and main() may return (the browser engine writes its cookies as the
  // program leaves main()); false leaves the window and the bot to a worker
  // that has not ended, and the process must end without them.
  bool Shutdown(std::chrono::milliseconds workersLimit);

  MainWindow& window() { return *window_; }
  bot::Bot& bot() { return *bot_; }

 private:
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<CookieBridge> bridge_;
  std::unique_ptr<bot::Bot> bot_;
  QTimer* sessionRead_ = nullptr;  // a sign-in or sign-out: the account panel is read once it settles
  std::string makerSite_;
  int updateCheckMs_;
};

}  // namespace vantrel::ui
