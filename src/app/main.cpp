#include <QApplication>
#include <QLabel>
#include <QString>

#include <cstring>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QString forumBase = QStringLiteral(VANTREL_DEFAULT_FORUM_BASE);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--forum-base") == 0) forumBase = QString::fromUtf8(argv[i + 1]);
  }
  QLabel window(QStringLiteral("Vantrel1.0 — ") + forumBase);
  window.setWindowTitle(QStringLiteral("Vantrel1.0"));
  window.resize(989, 650);
  window.show();
  return app.exec();
}
