#pragma once

#include <QHash>
#include <QNetworkCookie>
#include <QObject>
#include <QString>

#include "net/cookie_store.h"

#include <string>
#include <vector>

class QWebEngineCookieStore;

namespace vantrel::ui {

// Keeps the embedded browser's forum cookies and the program's cookie store
// the same, both ways: what the user's sign-in sets travels with the
// program's requests, and what the program's requests receive reaches the
// browser. Cookies of other sites stay where they are.
class CookieBridge : public QObject {
  Q_OBJECT

 public:
  // Only the cookies of `forumHost` (the forum's host, and the domains above
  // it that it shares cookies with) cross, in either direction.
  CookieBridge(QWebEngineCookieStore* browserStore, const QString& forumHost, QObject* parent = nullptr);
  ~CookieBridge() override;

  // Cookies the browser kept from an earlier run: the forum's go to the
  // program's store (the browser has them already), so the program's first
  // request travels as the user who signed in then.
  void TakeKept(const std::vector<net::Cookie>& kept);

  // The forum is another one now: its cookies, those the browser holds and
  // those it kept from an earlier run, go to the program's store, and from
  // now on only its cookies cross.
  void SetForumHost(const QString& forumHost);

 signals:
  // From the request's thread to the bridge's thread.
  void receivedFromRequest(const QString& url, const QStringList& setCookies);
  // The browser got or lost the forum's session cookie (a sign-in, a sign-out).
  void sessionChanged();

 private:
  void FromBrowserAdded(const QNetworkCookie& cookie);
  void FromBrowserRemoved(const QNetworkCookie& cookie);
  void ToBrowser(const QString& url, const QStringList& setCookies);

  bool ForForum(const QString& domain, bool includeSubdomains) const;

  QWebEngineCookieStore* browserStore_;
  QString forumHost_;
  // Cookies just handed to the browser: its echo (removed, then added) is not
  // handed back.
  QHash<QString, QByteArray> pending_;
  // Every cookie the browser holds, of any site, and those it kept from an
  // earlier run, so that another forum's cookies can follow a change of forum.
  QHash<QString, QNetworkCookie> browserHolds_;
  std::vector<net::Cookie> kept_;
};

}  // namespace vantrel::ui
