// The table of places is what the window shows: each control the table places
// sits in the parent it names, at its place in the window. Drivers that click
// the running program from outside aim by the table alone.
#include "ui/layout.h"
#include "ui/control_name.h"
#include "ui/main_window.h"

#include <QStandardPaths>
#include <QTest>

using vantrel::ui::ControlName;
namespace layout = vantrel::ui::layout;

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void everyPlaceIsWhereTheWindowShowsTheControl() {
    vantrel::ui::Settings s;
    s.forumBase = QStringLiteral("http://127.0.0.1:9");
    vantrel::ui::MainWindow w(s);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const layout::Place& place : layout::kPlaces) {
      const QString name = ControlName(place.control);
      const QWidget* control = w.findChild<QWidget*>(name);
      QVERIFY2(control != nullptr, qPrintable(name));
      QVERIFY2(control->isVisible(), qPrintable(name));
      QCOMPARE(control->parentWidget()->objectName(), ControlName(place.parent));
      QCOMPARE(QRect(control->mapTo(&w, QPoint(0, 0)), control->size()), layout::InWindow(place.control));
    }
  }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
