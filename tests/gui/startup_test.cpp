// Start-up against a maker's site that never answers: the window is drawn and
// answers at once, and the forum page follows the update check's deadline.
#include "forum_server.h"
#include "ui/application.h"
#include "window_driver.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

using vantrel::practice::ForumServer;

class StartupTest : public QObject {
  Q_OBJECT

 private:
  ForumServer forum;

 private slots:
  void initTestCase() {
    QVERIFY(forum.Start(0));
    QVERIFY(forum.StartMakerSite(0));
  }
  void cleanupTestCase() { forum.Stop(); }

  void aSilentMakerSiteHoldsNeitherTheWindowNorTheForumPage() {
    forum.SetFault(vantrel::practice::Fault::Hang);  // the forum's index and sign-in pages still answer
    vantrel::ui::Settings settings;
    settings.forumBase = QString::fromStdString(forum.BaseUrl());
    settings.makerSite = QString::fromStdString(forum.MakerUrl());
    settings.updateCheckMs = 3000;
    vantrel::ui::Application app(settings);
    auto* check = Drive(app.window()).Control<QCheckBox>(vantrel::controls::kNoRepeatCheck);
    QVERIFY(check != nullptr);
    QElapsedTimer clock;
    clock.start();
    // A click queued for the window's first moments after start-up.
    QTimer::singleShot(100, check, [check] { QTest::mouseClick(check, Qt::LeftButton); });
    app.Start();
    QTRY_VERIFY_WITH_TIMEOUT(check->isChecked(), 1000);
    QVERIFY2(clock.elapsed() < 1500, "the click waited for the update check");
    QVERIFY(
        app.window().browserPane().view()->url().isEmpty());  // the forum page follows the check's answer or deadline
    QTRY_VERIFY_WITH_TIMEOUT(app.window().browserPane().view()->url().path() == QStringLiteral("/forum.php"), 10000);
    QVERIFY(clock.elapsed() >= 3000);
    const auto requests = forum.Requests();
    QVERIFY(!requests.empty());
    QCOMPARE(requests.front().requestLine, std::string("GET /Bypass/BYP2-3.html HTTP/1.1"));
    forum.SetFault(vantrel::practice::Fault::None);
  }
};

int main(int argc, char* argv[]) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  StartupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "startup_test.moc"
