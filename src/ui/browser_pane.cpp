#include "ui/browser_pane.h"

#include "platform/diagnostics.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/group_box.h"
#include "ui/layout.h"
#include "files/paths.h"

#include <QFileInfo>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>


namespace vantrel::ui {

using namespace controls;

BrowserPane::BrowserPane(QWidget* window, bool withBrowser, bool keepProfile) : QObject(window) {
  auto* group = new GroupBox(QStringLiteral("Skarvel论坛[登录]"), window);
  group->setObjectName(ControlName(kBrowserGroup));
  group->setAlignment(Qt::AlignHCenter);
  group->setGeometry(layout::Rect(kBrowserGroup));
  if (!withBrowser) return;
  profile_ = MakeProfile(keepProfile);
  view_ = new QWebEngineView(group);
  view_->setPage(new QWebEnginePage(profile_, view_));
  view_->setObjectName(ControlName(kBrowser));
  view_->setGeometry(layout::Rect(kBrowser));
  // A forum page wider than the view puts its sign-in form out of sight on
  // the right: a guest's page scrolls it into view, so signing in needs no hunt.
  connect(view_, &QWebEngineView::loadFinished, view_, [this](bool ok) {
    if (!ok || view_ == nullptr) return;
    view_->page()->runJavaScript(
        QStringLiteral("(function(){var f=document.getElementById('lsform');if(!f)return false;"
                       "var r=f.getBoundingClientRect();if(r.left>=0&&r.right<=window.innerWidth)return false;"
                       "f.scrollIntoView({block:'nearest',inline:'nearest'});return true;})()"));
  });
}

QWebEngineProfile* BrowserPane::MakeProfile(bool keep) {
  if (!keep) return QWebEngineProfile::defaultProfile();
  // A profile with a storage name keeps the cookies that carry an expiry, so
  // a user who signed in yesterday is signed in today; its folder is the
  // owner's alone. Session cookies end with the program, as in any browser.
  const QString folder = files::Paths::BrowserFolder();
  const QString data = QFileInfo(folder).path();
  if (!files::Paths::MakePrivateFolder(data) || !files::Paths::MakePrivateFolder(folder)) {
    platform::Diagnose("cannot make the browser's folder " + folder.toStdString() +
                       "; nothing the browser holds is kept");
    return QWebEngineProfile::defaultProfile();
  }
  auto* profile = new QWebEngineProfile(QStringLiteral("vantrel"), this);
  profile->setPersistentStoragePath(folder);
  profile->setCachePath(files::Paths::BrowserCacheFolder());
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  return profile;
}

void BrowserPane::OpenForumPage(const QString& forumBase) {
  if (view_ == nullptr) return;
  if (forumBase.isEmpty()) {
    // A page of the program's own, with no address to load anything from.
    view_->setHtml(
        QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:sans-serif;"
                       "padding:24px\"><h3>还没有论坛地址</h3><p>请在 更多设置（设置区右键菜单，或 Ctrl+,）"
                       "的 论坛地址 一栏填写您的论坛地址，例如 https://example.com/bbs/ 。</p>"
                       "<p>填写之前，程序不访问任何论坛。</p></body></html>"));
    return;
  }
  view_->setUrl(QUrl(forumBase + QStringLiteral("/forum.php")));
}

void BrowserPane::Close() {
  delete view_;
  view_ = nullptr;
  if (profile_ != nullptr && profile_ != QWebEngineProfile::defaultProfile()) delete profile_;
  profile_ = nullptr;
}

}  // namespace vantrel::ui
