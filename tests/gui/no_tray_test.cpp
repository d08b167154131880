// Minimising on a real X display where no tray host runs yet: the window stays
// minimised with no icon, and moves into the tray once a tray host starts.
// Run inside scripts/gui-session.sh without TRAY.
#include "shown_window.h"
#include "ui/tray.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

#include <memory>

using vantrel::testing::IconsInTray;
using vantrel::testing::PlaceOf;

namespace {
constexpr int kWaitMs = 10000;
}  // namespace

class NoTrayTest : public QObject, vantrel::testing::ShownWindow {
  Q_OBJECT

 private:
  QProcess trayHost;

 private slots:
  void initTestCase() {
    // Keeps standard paths in Qt's test locations, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // A failure here makes Qt Test skip every test, as a tray already present would void them.
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "a tray host already runs on this display");
  }

  void init() { ShowWindow(); }

  void cleanup() {
    // The window goes before the tray host, so it never sees its tray vanish.
    w.reset();
    if (trayHost.state() != QProcess::NotRunning) {
      trayHost.terminate();
      if (!trayHost.waitForFinished(kWaitMs)) {
        trayHost.kill();
        trayHost.waitForFinished(kWaitMs);
      }
    }
  }

  void withoutTrayTheWindowStaysMinimised() {
    minimise();
    QTest::qWait(2500);  // more than two rounds of the watch for a tray
    QVERIFY(w->isMinimized());
    // Minimised and hidden are separate states: a window in the tray is both, one without a tray
    // only minimised.
    QVERIFY(!w->isHidden());
    QVERIFY(!w->tray()->icon()->isVisible());
  }

  void aTrayHostStartedLaterTakesTheWindow() {
    minimise();
    QTest::qWait(1200);
    QVERIFY(!w->isHidden());
    QVERIFY(!w->tray()->icon()->isVisible());

    // Splits at spaces with no regard for quotes: "host --edge top" gives program "host" with
    // arguments "--edge" and "top". Unset or blank gives an empty list, which must be ruled out
    // before first().
    const QStringList command = qEnvironmentVariable("GUI_SESSION_TRAYER").split(u' ', Qt::SkipEmptyParts);
    QVERIFY2(!command.isEmpty(), "GUI_SESSION_TRAYER is not set: run inside scripts/gui-session.sh");
    trayHost.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    trayHost.start(command.first(), command.mid(1));
    QVERIFY(trayHost.waitForStarted(kWaitMs));

    // Nothing here asks the window to hide; it must notice the new host itself.
    QTRY_VERIFY_WITH_TIMEOUT(w->isHidden(), kWaitMs);
    QVERIFY(w->isMinimized());
    QVERIFY(w->tray()->icon()->isVisible());
    QCOMPARE(w->tray()->icon()->toolTip(), QStringLiteral("Vantrel"));
    // Polled because the X server may unmap the window after Qt already calls it hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!PlaceOf(windowId()).viewable, kWaitMs);
    const QString instance = vantrel::testing::InstanceOf(windowId());
    QVERIFY(!instance.isEmpty());
    // Docking also takes time, and exactly one icon must result.
    QTRY_COMPARE_WITH_TIMEOUT(IconsInTray(instance).size(), 1, kWaitMs);
  }
};

QTEST_MAIN(NoTrayTest)
#include "no_tray_test.moc"
