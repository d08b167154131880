#pragma once
// Signing in the way a user does, for the window tests that run the browser.
#include <QString>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

namespace vantrel::testing {

// Opens the forum's sign-in form in the embedded browser, fills it in and
// sends it, with "自动登录" ticked when `remember` is. The caller waits for
// what the sign-in should bring.
inline void SignInThroughTheBrowser(QWebEngineView* view, const QString& base, const QString& user,
                                    bool remember = false) {
  view->setUrl(QUrl(base + QStringLiteral("/member.php?mod=logging&action=login")));
  // Wait for the sign-in form itself: an earlier page's loadFinished may arrive first.
  // The answers of the page's scripts come later, maybe after this function
  // has returned: they write to a value they share, never to this frame.
  auto formThere = std::make_shared<bool>(false);
  QTRY_VERIFY_WITH_TIMEOUT(
      [&] {
        view->page()->runJavaScript(QStringLiteral("!!(document.forms[0] && document.forms[0].username)"),
                                    [formThere](const QVariant& v) { *formThere = v.toBool(); });
        return *formThere;
      }(),
      20000);
  view->page()->runJavaScript(QStringLiteral("var f = document.forms[0]; f.username.value = '%1';"
                                             "f.password.value = 'practice'; f.cookietime.checked = %2; f.submit();")
                                  .arg(user, remember ? QStringLiteral("true") : QStringLiteral("false")));
}

}  // namespace vantrel::testing
