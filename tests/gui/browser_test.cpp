// The embedded browser and the program's own requests share one session, with
// the real browser engine on a real X display and the practice forum on
// loopback: the forum page after start-up, a sign-in inside the browser that
// the program's requests carry, and a cookie from a program request that the
// browser's next page load carries. Run inside scripts/gui-session.sh.
#include "net/cookie_store.h"
#include "net/http.h"
#include "practice-forum/forum_server.h"
#include "ui/control_name.h"
#include "ui/cookie_bridge.h"
#include "ui/forum_place.h"
#include "ui/main_window.h"
#include "window_driver.h"

#include <QApplication>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using vantrel::practice::RecordedRequest;
using vantrel::ui::ControlName;
using vantrel::ui::MainWindow;
namespace controls = vantrel::controls;
using namespace vantrel::controls;

namespace {

// The program's own request, its body as it came.
std::string WebRequest(const std::string& address, vantrel::net::Method method, std::string_view body) {
  vantrel::net::RequestOptions options;
  options.method = method;
  options.body = body;
  return vantrel::net::Send(vantrel::net::RequestKind::kWebRequest, address, options).body;
}

constexpr int kWaitMs = 30000;

// A cookie event of the browser's store.
struct CookieEvent {
  bool added = false;
  QByteArray name;
  QByteArray value;
};

template <typename F>
auto OnWorker(F f) -> decltype(f()) {
  auto result = std::async(std::launch::async, std::move(f));
  // The window's thread goes on handling events (the bridge's among them).
  const bool done = QTest::qWaitFor(
      [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kWaitMs);
  if (!done) qFatal("a request on a worker did not end");
  return result.get();
}

std::optional<vantrel::net::Cookie> ProgramCookie(const std::string& name) {
  std::optional<vantrel::net::Cookie> found;
  for (const vantrel::net::Cookie& c : vantrel::net::CookieStore::Instance().All()) {
    if (c.name == name) {
      if (found) return std::nullopt;  // more than one: not the one session
      found = c;
    }
  }
  return found;
}

}  // namespace

class BrowserTest : public QObject {
  Q_OBJECT

 private:
  vantrel::practice::ForumServer forum;
  QString base;
  std::unique_ptr<MainWindow> w;
  std::unique_ptr<vantrel::ui::CookieBridge> bridge;
  QList<CookieEvent> events;

  QWebEngineView* browser() { return w->browserPane().view(); }

  bool load(const QString& address) {
    QSignalSpy finished(browser(), &QWebEngineView::loadFinished);
    browser()->setUrl(QUrl(address));
    return finished.wait(kWaitMs) && finished.first().first().toBool();
  }

  QString pageText() {
    // The answer may come after the wait has given up: it goes to a value it shares, never to this frame.
    struct Answer {
      QString text;
      bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    browser()->page()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                     [answer](const QVariant& v) {
                                       answer->text = v.toString();
                                       answer->done = true;
                                     });
    if (!QTest::qWaitFor([answer] { return answer->done; }, kWaitMs)) qWarning("the page gave no text");
    return answer->text;
  }

  // Requests the forum received from the browser engine (not from the program).
  std::vector<RecordedRequest> browserRequests(const std::string& requestLine) {
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : forum.Requests()) {
      if (r.requestLine == requestLine && r.Header("User-Agent").find("QtWebEngine") != std::string::npos) {
        out.push_back(r);
      }
    }
    return out;
  }

  QByteArray lastAdded(const QByteArray& name) {
    for (auto it = events.crbegin(); it != events.crend(); ++it) {
      if (it->added && it->name == name) return it->value;
    }
    return {};
  }

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(forum.Start(0));
    base = QString::fromStdString(forum.BaseUrl());

    vantrel::ui::Settings s;
    s.forumBase = base;
    s.makerSite = base;
    s.withBrowser = true;
    w = std::make_unique<MainWindow>(s);
    w->seams().trimMemory = [] {};
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    bridge = std::make_unique<vantrel::ui::CookieBridge>(store, QUrl(base).host());
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) {
      events.push_back({true, c.name(), c.value()});
    });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) {
      events.push_back({false, c.name(), c.value()});
    });
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
  }

  void cleanupTestCase() {
    bridge.reset();
    w.reset();
    forum.Stop();
  }

  void startUpShowsTheForumIndex() {
    QVERIFY(browser() != nullptr);
    QCOMPARE(browser()->objectName(), ControlName(kBrowser));
    QVERIFY(browser()->url().isEmpty());
    QSignalSpy finished(browser(), &QWebEngineView::loadFinished);
    w->browserPane().OpenForumPage(w->forum().Base());
    QVERIFY(finished.wait(kWaitMs));
    QVERIFY(finished.first().first().toBool());
    QCOMPARE(browser()->url(), QUrl(base + QStringLiteral("/forum.php")));
    QCOMPARE(browserRequests("GET /forum.php HTTP/1.1").size(), std::size_t{1});
    QVERIFY(pageText().contains(QStringLiteral("您还没有登录")));
  }

  void signInInsideTheBrowserTravelsWithTheProgramsRequests() {
    QVERIFY(load(base + QStringLiteral("/member.php?mod=logging&action=login")));
    QSignalSpy finished(browser(), &QWebEngineView::loadFinished);
    browser()->page()->runJavaScript(
        QStringLiteral("document.getElementById('username').value = 'browser-user';"
                       "document.getElementById('password').value = 'practice';"
                       "document.querySelector('#loginform button[type=submit]').click();"));
    // The forum answers the sign-in with its cookie and a redirect to the index.
    QTRY_VERIFY_WITH_TIMEOUT(browser()->url() == QUrl(base + QStringLiteral("/forum.php")) && !finished.isEmpty(),
                             kWaitMs);
    QVERIFY(pageText().contains(QStringLiteral("signed in as browser-user")));
    const QByteArray session = lastAdded("vt_auth");
    QVERIFY(!session.isEmpty());
    QCOMPARE(browserRequests("GET /forum.php HTTP/1.1").back().Header("Cookie"), "vt_auth=" + session.toStdString());

    // The program's own request on a worker travels as the browser's user.
    const std::string credit = base.toStdString() + "/home.php?mod=spacecp&ac=credit&showcredit=1";
    const std::string body = OnWorker([&] { return WebRequest(credit, vantrel::net::Method::kGet, ""); });
    QVERIFY(body.find("browser-user") != std::string::npos);
    const RecordedRequest asked = forum.Requests().back();
    QCOMPARE(asked.requestLine, std::string("GET /home.php?mod=spacecp&ac=credit&showcredit=1 HTTP/1.1"));
    QCOMPARE(asked.Header("User-Agent"), std::string("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"));
    QCOMPARE(asked.Header("Cookie"), "vt_auth=" + session.toStdString());
  }

  void aCookieFromAProgramAnswerTravelsWithTheBrowser() {
    const QByteArray before = lastAdded("vt_auth");
    QVERIFY(!before.isEmpty());
    events.clear();

    // The program signs in as someone else: the answer replaces the session cookie.
    const std::string signIn = base.toStdString() + "/member.php?mod=logging&action=login&loginsubmit=yes";
    OnWorker(
        [&] { return WebRequest(signIn, vantrel::net::Method::kPost, "username=program-user&password=practice"); });
    const std::optional<vantrel::net::Cookie> program = ProgramCookie("vt_auth");
    QVERIFY(program.has_value());
    const QByteArray session = QByteArray::fromStdString(program->value);
    QVERIFY(session != before);
    QTRY_COMPARE_WITH_TIMEOUT(lastAdded("vt_auth"), session, kWaitMs);

    QVERIFY(load(base + QStringLiteral("/forum.php")));
    QCOMPARE(browserRequests("GET /forum.php HTTP/1.1").back().Header("Cookie"), "vt_auth=" + session.toStdString());
    QVERIFY(pageText().contains(QStringLiteral("signed in as program-user")));

    // No echo between the two stores: the browser took the cookie once, and
    // its dropping of the old value did not take the new one from the program.
    QTest::qWait(1000);
    int added = 0;
    int removed = 0;
    for (const CookieEvent& e : events) {
      if (e.name != "vt_auth") continue;
      (e.added ? added : removed) += 1;
    }
    QCOMPARE(added, 1);
    QVERIFY(removed <= 1);
    const std::string credit = base.toStdString() + "/home.php?mod=spacecp&ac=credit&showcredit=1";
    const std::string body = OnWorker([&] { return WebRequest(credit, vantrel::net::Method::kGet, ""); });
    QVERIFY(body.find("program-user") != std::string::npos);
    QCOMPARE(forum.Requests().back().Header("Cookie"), "vt_auth=" + session.toStdString());
  }

  void cookiesOfOtherSitesStayInTheBrowser() {
    QWebEngineCookieStore* store = QWebEngineProfile::defaultProfile()->cookieStore();
    QNetworkCookie other("elsewhere", "tracker");
    other.setDomain(QStringLiteral("other.example"));
    other.setPath(QStringLiteral("/"));
    store->setCookie(other, QUrl(QStringLiteral("http://other.example/")));
    QNetworkCookie forumCookie("from_forum_page", "1");
    forumCookie.setDomain(QUrl(base).host());
    forumCookie.setPath(QStringLiteral("/"));
    store->setCookie(forumCookie, QUrl(base + QStringLiteral("/")));
    QTRY_VERIFY_WITH_TIMEOUT(ProgramCookie("from_forum_page").has_value(), kWaitMs);
    QVERIFY(!ProgramCookie("elsewhere").has_value());
    store->deleteCookie(forumCookie, QUrl(base + QStringLiteral("/")));
    QTRY_VERIFY_WITH_TIMEOUT(!ProgramCookie("from_forum_page").has_value(), kWaitMs);
  }

  void signingOutInsideTheBrowserEndsTheProgramsSessionToo() {
    QVERIFY(pageText().contains(QStringLiteral("signed in as program-user")));
    events.clear();
    QSignalSpy finished(browser(), &QWebEngineView::loadFinished);
    browser()->page()->runJavaScript(QStringLiteral("document.querySelector('a[href*=\"action=logout\"]').click();"));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() && pageText().contains(QStringLiteral("您还没有登录")), kWaitMs);
    // The forum took the cookie back; the browser dropped it.
    QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty() && !events.back().added && events.back().name == "vt_auth", kWaitMs);

    const std::string credit = base.toStdString() + "/home.php?mod=spacecp&ac=credit&showcredit=1";
    OnWorker([&] { return WebRequest(credit, vantrel::net::Method::kGet, ""); });
    const RecordedRequest asked = forum.Requests().back();
    QCOMPARE(asked.Header("User-Agent"), std::string("Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"));
    QCOMPARE(asked.Header("Cookie"), std::string());
  }
};

int main(int argc, char* argv[]) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  BrowserTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "browser_test.moc"
