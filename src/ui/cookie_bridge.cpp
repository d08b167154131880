#include "ui/cookie_bridge.h"

#include "files/kept_sign_in.h"
#include "net/cookie_store.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>

namespace vantrel::ui {
namespace {

QString BareDomain(const QString& domain) { return domain.startsWith(u'.') ? domain.mid(1) : domain; }

// Domain without its dot, path and name identify a cookie. An empty path counts as "/", so a
// cookie reported either way finds the same pending_ entry.
QString Key(const QNetworkCookie& c) {
  return BareDomain(c.domain()) + u'\t' + (c.path().isEmpty() ? QStringLiteral("/") : c.path()) + u'\t' +
         QString::fromLatin1(c.name());
}

net::Cookie ToCore(const QNetworkCookie& c) {
  net::Cookie out;
  out.domain = c.domain().toStdString();
  out.includeSubdomains = c.domain().startsWith(u'.');
  out.path = c.path().isEmpty() ? "/" : c.path().toStdString();
  out.name = c.name().toStdString();
  out.value = c.value().toStdString();
  // 0 stands for a session cookie; ToBrowserCookie sets an expiry only above 0, so the cookie
  // stays a session cookie on the way back.
  out.expires = c.isSessionCookie() ? 0 : c.expirationDate().toSecsSinceEpoch();
  out.secure = c.isSecure();
  out.httpOnly = c.isHttpOnly();
  return out;
}

QNetworkCookie ToBrowserCookie(const net::Cookie& c) {
  QNetworkCookie out(QByteArray::fromStdString(c.name), QByteArray::fromStdString(c.value));
  QString domain = QString::fromStdString(c.domain);
  // QNetworkCookie has no flag for subdomains: the leading dot carries it, and ToCore and ForForum
  // read it from there.
  if (c.includeSubdomains && !domain.startsWith(u'.')) domain.prepend(u'.');
  out.setDomain(domain);
  out.setPath(QString::fromStdString(c.path));
  if (c.expires > 0) out.setExpirationDate(QDateTime::fromSecsSinceEpoch(c.expires));
  out.setSecure(c.secure);
  out.setHttpOnly(c.httpOnly);
  return out;
}

bool IsSession(const QNetworkCookie& cookie) { return files::IsSignInCookie(cookie.name().toStdString()); }

}  // namespace

CookieBridge::CookieBridge(QWebEngineCookieStore* browserStore, const QString& forumHost, QObject* parent)
    : QObject(parent), browserStore_(browserStore), forumHost_(forumHost.toLower()) {
  connect(browserStore_, &QWebEngineCookieStore::cookieAdded, this, &CookieBridge::FromBrowserAdded);
  connect(browserStore_, &QWebEngineCookieStore::cookieRemoved, this, &CookieBridge::FromBrowserRemoved);
  // The listener may run on a request's thread. The queued connection moves the work to the
  // bridge's thread, so pending_ needs no lock.
  connect(this, &CookieBridge::receivedFromRequest, this, &CookieBridge::ToBrowser, Qt::QueuedConnection);

  // What the program's store holds already goes to the browser first.
  for (const net::Cookie& c : net::CookieStore::Instance().All()) {
    if (!ForForum(QString::fromStdString(c.domain), c.includeSubdomains)) continue;
    const QNetworkCookie cookie = ToBrowserCookie(c);
    const QString scheme = c.secure ? QStringLiteral("https://") : QStringLiteral("http://");
    // Noted before setCookie, so that the entry is there when the echo arrives.
    pending_.insert(Key(cookie), cookie.value());
    browserStore_->setCookie(cookie, QUrl(scheme + BareDomain(cookie.domain()) + QStringLiteral("/")));
  }
  net::CookieStore::Instance().SetListener([this](const std::string& url, const std::vector<std::string>& values) {
    QStringList list;
    for (const std::string& v : values) list << QString::fromStdString(v);
    emit receivedFromRequest(QString::fromStdString(url), list);
  });
  browserStore_->loadAllCookies();
}

// The listener captures `this`, so it is taken out before the bridge goes.
CookieBridge::~CookieBridge() { net::CookieStore::Instance().SetListener(nullptr); }

void CookieBridge::TakeKept(const std::vector<net::Cookie>& kept) {
  kept_ = kept;
  for (const net::Cookie& c : kept) {
    if (ForForum(QString::fromStdString(c.domain), c.includeSubdomains)) net::CookieStore::Instance().Set(c);
  }
}

void CookieBridge::SetForumHost(const QString& forumHost) {
  const QString host = forumHost.toLower();
  if (host == forumHost_) return;
  forumHost_ = host;
  bool session = false;
  // The kept ones first: what the browser holds now is newer and replaces them.
  for (const net::Cookie& c : kept_) {
    if (ForForum(QString::fromStdString(c.domain), c.includeSubdomains)) net::CookieStore::Instance().Set(c);
  }
  for (const QNetworkCookie& cookie : std::as_const(browserHolds_)) {
    if (!ForForum(cookie.domain(), false)) continue;
    net::CookieStore::Instance().Set(ToCore(cookie));
    session = session || IsSession(cookie);
  }
  for (const net::Cookie& c : kept_) {
    if (ForForum(QString::fromStdString(c.domain), c.includeSubdomains))
      session = session || IsSession(ToBrowserCookie(c));
  }
  if (session) emit sessionChanged();
}

bool CookieBridge::ForForum(const QString& domain, bool includeSubdomains) const {
  return files::IsForumCookie(domain.toStdString(), includeSubdomains, forumHost_.toStdString());
}

void CookieBridge::FromBrowserAdded(const QNetworkCookie& cookie) {
  const QString key = Key(cookie);
  browserHolds_.insert(key, cookie);
  if (!ForForum(cookie.domain(), false)) return;
  auto it = pending_.find(key);
  if (it != pending_.end()) {
    const bool same = it.value() == cookie.value();
    pending_.erase(it);
    if (same) return;  // our own cookie coming back
  }
  net::CookieStore::Instance().Set(ToCore(cookie));
  if (IsSession(cookie)) emit sessionChanged();
}

void CookieBridge::FromBrowserRemoved(const QNetworkCookie& cookie) {
  // Replacing a cookie in the browser removes the old one first; the
  // replacement follows at once, so the program's copy stays.
  if (!pending_.contains(Key(cookie))) {
    browserHolds_.remove(Key(cookie));
    // Gone from the browser (a sign-out, say): a kept copy of it no longer counts either.
    const QString key = Key(cookie);
    std::erase_if(kept_, [&key](const net::Cookie& c) { return Key(ToBrowserCookie(c)) == key; });
  }
  if (!ForForum(cookie.domain(), false) || pending_.contains(Key(cookie))) return;
  net::CookieStore::Instance().Remove(cookie.domain().toStdString(),
                                      cookie.path().isEmpty() ? "/" : cookie.path().toStdString(),
                                      cookie.name().toStdString());
  if (IsSession(cookie)) emit sessionChanged();
}

void CookieBridge::ToBrowser(const QString& url, const QStringList& setCookies) {
  const QUrl origin(url);
  if (origin.host().toLower() != forumHost_) return;
  for (const QString& raw : setCookies) {
    for (QNetworkCookie cookie : QNetworkCookie::parseCookies(raw.toUtf8())) {
      // Fills in a missing domain and path from the origin. It must come before ForForum, which
      // refuses an empty domain, and before Key.
      cookie.normalize(origin);
      if (!ForForum(cookie.domain(), false)) continue;
      if (!cookie.isSessionCookie() && cookie.expirationDate() <= QDateTime::currentDateTimeUtc()) {
        browserStore_->deleteCookie(cookie, origin);  // the forum took it back
        continue;
      }
      pending_.insert(Key(cookie), cookie.value());
      browserStore_->setCookie(cookie, origin);
    }
  }
}

}  // namespace vantrel::ui
