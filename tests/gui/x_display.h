#pragma once
// What the window tests see and do on the X display from outside the program:
// window trees and places as the X server has them (xwininfo), real pointer
// input (xdotool), and the window manager's part of minimising a window.
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace vantrel::testing {

// Runs an X tool to its end (bounded) and gives its standard output.
inline QString RunTool(const QString& program, const QStringList& args, int timeoutMs = 15000) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(2000);
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// One window of a tree listing: id, name, class and place on the screen.
struct XWindow {
  quint32 id = 0;
  QString name;
  QString instance;  // first half of WM_CLASS
  QRect screenRect;  // absolute
};

// Every window under `root` (the screen's root when 0) as `xwininfo -tree` lists it.
inline QVector<XWindow> WindowTree(quint32 root = 0) {
  QStringList args{QStringLiteral("-tree")};
  if (root == 0) {
    args << QStringLiteral("-root");
  } else {
    args << QStringLiteral("-id") << QStringLiteral("0x%1").arg(root, 0, 16);
  }
  // "     0x200003 "panel": ("panel" "trayer")  2x32+1278+0  +1278+0"
  static const QRegularExpression line(QStringLiteral(
      R"re(^\s+(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \((?:"([^"]*)" "[^"]*")?\)\s+(\d+)x(\d+)\S*\s+\+(-?\d+)\+(-?\d+)\s*$)re"));
  QVector<XWindow> out;
  const QString text = RunTool(QStringLiteral("xwininfo"), args);
  for (const QString& l : text.split(u'\n')) {
    const QRegularExpressionMatch m = line.match(l);
    if (!m.hasMatch()) continue;
    XWindow w;
    w.id = m.captured(1).toUInt(nullptr, 16);
    w.name = m.captured(2);
    w.instance = m.captured(3);
    w.screenRect = QRect(m.captured(6).toInt(), m.captured(7).toInt(), m.captured(4).toInt(), m.captured(5).toInt());
    out.push_back(w);
  }
  return out;
}

// The tray host's panel window, if one runs on the display.
inline std::optional<XWindow> TrayHostPanel() {
  for (const XWindow& w : WindowTree()) {
    if (w.name == u"panel" && w.instance == u"panel") return w;
  }
  return std::nullopt;
}

// The class name X shows for a top-level window (its program's name).
inline QString InstanceOf(quint32 window) {
  for (const XWindow& w : WindowTree()) {
    if (w.id == window) return w.instance;
  }
  return {};
}

// Windows of the program `instance` that the tray host has taken in.
inline QVector<XWindow> IconsInTray(const QString& instance) {
  QVector<XWindow> out;
  const std::optional<XWindow> panel = TrayHostPanel();
  if (!panel) return out;
  for (const XWindow& w : WindowTree(panel->id)) {
    if (w.instance == instance) out.push_back(w);
  }
  return out;
}

// Place and map state of one window as the X server has them.
struct XPlace {
  QRect rect;
  bool viewable = false;
};
inline XPlace PlaceOf(quint32 id) {
  XPlace out;
  const QString text =
      RunTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QStringLiteral("0x%1").arg(id, 0, 16)});
  auto field = [&text](const char* name) {
    const QRegularExpression re(
        QStringLiteral("%1:\\s+(-?\\d+)").arg(QRegularExpression::escape(QString::fromUtf8(name))));
    return re.match(text).captured(1).toInt();
  };
  out.rect = QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
  out.viewable = text.contains(QStringLiteral("Map State: IsViewable"));
  return out;
}

// A real pointer click (XTEST): button 1 left, 3 right; `count` clicks in a row.
inline void ClickAt(const QPoint& p, int button, int count = 1) {
  RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                                      QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(count),
                                      QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)});
}

// No window manager runs on the test display, so the tests do its part of
// minimising and showing: the window's ICCCM state, which toolkits read to
// learn that the user minimised a window (Iconic) or that it is back (Normal).
enum class WmState : quint32 { Normal = 1, Iconic = 3 };
bool SetWmState(quint32 window, WmState state);
// What a window manager's close button sends: WM_DELETE_WINDOW in a
// WM_PROTOCOLS client message. True once the display took it.
bool CloseWindow(quint32 window);

}  // namespace vantrel::testing
