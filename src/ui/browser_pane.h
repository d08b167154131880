#pragma once

#include <QObject>
#include <QString>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace vantrel::ui {

// The forum in the window (group "Skarvel论坛[登录]"), where the user signs
// in, and the browser's profile: kept on disk for the program, so the user
// stays signed in; off the record for window tests that keep nothing.
class BrowserPane : public QObject {
 public:
  // Without the browser engine (`withBrowser` false) the group stays empty.
  BrowserPane(QWidget* window, bool withBrowser, bool keepProfile);

  // Points the browser at the forum's index; without a forum, the pane says
  // that one must be given, and nothing is asked of any site.
  void OpenForumPage(const QString& forumBase);
  // The end of the program: the page, then its profile, go now, so that the
  // browser writes its cookies to the disk.
  void Close();

  QWebEngineView* view() const { return view_; }
  QWebEngineProfile* profile() const { return profile_; }

 private:
  QWebEngineProfile* MakeProfile(bool keep);

  QWebEngineView* view_ = nullptr;
  QWebEngineProfile* profile_ = nullptr;
};

}  // namespace vantrel::ui
