#pragma once
// The program as main() makes it, in the test's own process, against the
// practice forum on loopback: the fixture of the window tests that work a
// forum through the whole program.
#include "forum_server.h"
#include "net/cookie_store.h"
#include "ui/application.h"
#include "window_driver.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace vantrel::testing {

class ForumWindow {
 protected:
  practice::ForumServer forum;
  std::unique_ptr<ui::Application> app;

  // The program against `forum` (started by the test, as it needs it); no
  // address is opened outside. `beforeStart` sets the window's seams.
  void StartProgram(const std::function<void(ui::MainWindow&)>& beforeStart = {}) {
    ui::Settings settings;
    settings.forumBase = QString::fromStdString(forum.BaseUrl());
    settings.makerSite = QString::fromStdString(forum.MakerUrl());
    app = std::make_unique<ui::Application>(settings);
    app->window().seams().openAddress = [](const QString&) {};
    if (beforeStart) beforeStart(app->window());
    app->Start();
  }
  void StopAll() {
    app.reset();
    forum.Stop();
  }

  ui::MainWindow& w() { return app->window(); }
  WindowDriver drive() { return WindowDriver(w()); }
  QString label(controls::Name name) { return drive().Control<QLabel>(name)->text(); }
  QPushButton* button(controls::Name name) { return drive().Control<QPushButton>(name); }
  QAbstractItemView* log() { return drive().Control<QAbstractItemView>(controls::kLog); }
  // The forum's session the program holds, or "".
  static std::string Session() {
    for (const auto& c : net::CookieStore::Instance().All())
      if (c.name == "vt_auth") return c.value;
    return {};
  }
};

}  // namespace vantrel::testing
