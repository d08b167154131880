#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class QWidget;

namespace vantrel::ui {

// The window's place in the notification area: a minimised window hides
// behind the tray icon (once a tray exists), a click on the icon brings it
// back, and the icon's menu 菜单1 opens the window, opens it with 更多设置, or
// ends the program.
class Tray : public QObject {
  Q_OBJECT

 public:
  explicit Tray(QWidget* window);

  QSystemTrayIcon* icon() const { return icon_; }
  QMenu* menu() const { return menu_; }

  // The window was minimised: hide it in the tray, or, while there is no
  // tray, keep it minimised and watch for one.
  void HideWindow();
  // "打开软件" and a click on the icon: the window comes back and the icon goes.
  void RestoreWindow();
  void RemoveIcon();
  // A notice beside the icon while the window is hidden in the tray; nothing
  // while the window is shown.
  void ShowNotice(const QString& title, const QString& text);
  int noticesShown() const { return noticesShown_; }
  QString lastNotice() const { return lastNotice_; }  // "title|text"

 signals:
  void restored();               // the window is shown again, before it is raised
  void hidden();                 // the window went into the tray
  void moreSettingsRequested();  // "更多设置...", once the window is shown again
  void exitRequested();          // "退出软件"

 private:
  void WatchForTray();

  QWidget* window_;
  QSystemTrayIcon* icon_;
  QMenu* menu_;
  QTimer* watch_;
  int noticesShown_ = 0;
  QString lastNotice_;
};

}  // namespace vantrel::ui
