#include "app/screenshot.h"

#include "ui/browser_pane.h"
#include "ui/main_window.h"

#include <QSaveFile>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

namespace vantrel::app {

void SaveScreenshotWhenShown(ui::MainWindow& window, const QString& file) {
  auto pageReady = std::make_shared<bool>(false);
  auto listReady = std::make_shared<bool>(false);
  auto taken = std::make_shared<bool>(false);
  auto take = [&window, file, pageReady, listReady, taken] {
    if (!*pageReady || !*listReady || *taken) return;
    *taken = true;
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly) && window.grab().save(&out, "PNG")) out.commit();
  };
  QObject::connect(
      &window, &ui::MainWindow::threadListLoaded, &window,
      [listReady, take] {
        *listReady = true;
        QTimer::singleShot(300, take);
      },
      Qt::QueuedConnection);
  if (window.browserPane().view() != nullptr) {
    QObject::connect(window.browserPane().view(), &QWebEngineView::loadFinished, &window, [pageReady, take](bool) {
      *pageReady = true;
      QTimer::singleShot(300, take);
    });
  }
}

}  // namespace vantrel::app
