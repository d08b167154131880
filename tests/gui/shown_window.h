#pragma once
// The window without its browser, for a forum nobody answers, shown on the
// real X display: the fixture of the tray tests. The window manager's part
// of minimising is the test's, since none runs on the test display.
#include "ui/main_window.h"
#include "x_display.h"

#include <QString>
#include <QTest>

#include <memory>

namespace vantrel::testing {

class ShownWindow {
 protected:
  std::unique_ptr<ui::MainWindow> w;

  void ShowWindow() {
    ui::Settings s;
    s.forumBase = QStringLiteral("http://127.0.0.1:9");
    s.withBrowser = false;
    w = std::make_unique<ui::MainWindow>(s);
    w->seams().trimMemory = [] {};
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  }

  quint32 windowId() { return static_cast<quint32>(w->winId()); }

  // The toolkit's part by either call a program makes, then the window manager's.
  void minimise(const QString& how = QStringLiteral("showMinimized")) {
    if (how == u"showMinimized") {
      w->showMinimized();
    } else {
      w->setWindowState(w->windowState() | Qt::WindowMinimized);
    }
    QVERIFY(SetWmState(windowId(), WmState::Iconic));
  }
};

}  // namespace vantrel::testing
