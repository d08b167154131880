/*
 * Swaps a minimised window for a tray icon and back. HideWindow makes the swap, or starts a
 * one-second timer whose ticks call it again once a tray exists. RestoreWindow reverses it, and
 * ShowNotice speaks only between the two.
 */
#include "ui/tray.h"

#include "ui/control_name.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace vantrel::ui {

// The menu needs a widget as parent, so the window owns it; the icon and timer belong to this
// object.
Tray::Tray(QWidget* window)
    : QObject(window),
      window_(window),
      icon_(new QSystemTrayIcon(window->windowIcon(), this)),
      menu_(new QMenu(ControlName(controls::kTrayMenu), window)),
      watch_(new QTimer(this)) {
  icon_->setToolTip(QStringLiteral("Vantrel"));
  menu_->setObjectName(menu_->title());
  menu_->addAction(QStringLiteral("打开软件"), this, [this] { RestoreWindow(); });
  menu_->addAction(QStringLiteral("更多设置..."), this, [this] {
    RestoreWindow();
    emit moreSettingsRequested();
  });
  menu_->addAction(QStringLiteral("退出软件"), this, [this] { emit exitRequested(); });
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) {
      RestoreWindow();
    } else if (reason == QSystemTrayIcon::Context) {
      // The icon is never given the menu, so a right click must open it here.
      menu_->popup(QCursor::pos() + QPoint(3, 3));
    }
  });
  watch_->setInterval(1000);
  connect(watch_, &QTimer::timeout, this, &Tray::WatchForTray);
}

void Tray::HideWindow() {
  if (!window_->isMinimized()) return;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Without a tray the window stays minimised on the taskbar; once a tray
    // appears it moves there.
    watch_->start();
    return;
  }
  watch_->stop();
  window_->hide();
  // Picks up a window icon changed since construction.
  icon_->setIcon(window_->windowIcon());
  icon_->setToolTip(QStringLiteral("Vantrel"));
  icon_->show();
  emit hidden();
}

void Tray::WatchForTray() {
  // RestoreWindow leaves the timer running, so the next tick stops it here.
  if (!window_->isMinimized() || window_->isHidden()) {
    watch_->stop();
    return;
  }
  if (QSystemTrayIcon::isSystemTrayAvailable()) HideWindow();
}

void Tray::RestoreWindow() {
  window_->show();
  window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
  window_->showNormal();
  emit restored();
  window_->raise();
  window_->activateWindow();
  icon_->hide();
}

void Tray::RemoveIcon() { icon_->hide(); }

void Tray::ShowNotice(const QString& title, const QString& text) {
  // A refused notice leaves the count and the last notice as they were.
  if (!window_->isHidden() || !icon_->isVisible()) return;
  ++noticesShown_;
  lastNotice_ = title + u'|' + text;
  icon_->showMessage(title, text, window_->windowIcon());
}

}  // namespace vantrel::ui
