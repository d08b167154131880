// One program per user: the lock and the wake-up between a first and a later start.
#include "ui/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using vantrel::ui::SingleInstance;

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void aLaterStartWakesTheFirstAndDoesNotClaim() {
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    QVERIFY(first.Claim());
    QSignalSpy woken(&first, &SingleInstance::wakeRequested);
    SingleInstance later(dir.path());
    QVERIFY(!later.Claim());
    // The first answers on its own event loop, as the running program does.
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = later.WakeFirst(); });
    QTRY_COMPARE(woken.count(), 1);
    QVERIFY(answered);
  }

  void theLockOfADeadProgramIsTakenOver() {
    QTemporaryDir dir;
    {
      // A lock file as a program that died left it: a process number that is no more.
      QFile lock(dir.filePath(QStringLiteral("vantrel.lock")));
      QVERIFY(lock.open(QIODevice::WriteOnly));
      char host[256] = {};
      ::gethostname(host, sizeof host - 1);
      lock.write("2147483000\nvantrel\n" + QByteArray(host) + "\n");
    }
    QFile(dir.filePath(QStringLiteral("vantrel.socket"))).open(QIODevice::WriteOnly);  // a stale socket file
    SingleInstance again(dir.path());
    QVERIFY(again.Claim());
    SingleInstance later(dir.path());
    QVERIFY(!later.Claim());
  }

  void withNobodyListeningAWakeSaysSo() {
    QTemporaryDir dir;
    SingleInstance lonely(dir.path());
    QVERIFY(!lonely.WakeFirst());
  }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
