#pragma once

#include "bot/bot.h"
#include "ui/main_window.h"

#include <memory>
#include <string>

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

  MainWindow& window() { return *window_; }
  bot::Bot& bot() { return *bot_; }

 private:
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<CookieBridge> bridge_;
  std::unique_ptr<bot::Bot> bot_;
  std::string makerSite_;
  int updateCheckMs_;
};

}  // namespace vantrel::ui
