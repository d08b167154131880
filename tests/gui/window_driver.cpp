#include "window_driver.h"

#include "ui/layout.h"
#include "x_display.h"

namespace vantrel::testing {

ProgramWindow::ProgramWindow(const QProcessEnvironment& env, const QStringList& args, Output output) : args_(args) {
  program_.setProcessEnvironment(env);
  if (output == Output::Heard) {
    program_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&program_, &QProcess::readyRead, &program_, [this] { said_ += program_.readAll(); });
  } else {
    program_.setProcessChannelMode(QProcess::ForwardedChannels);
  }
}

ProgramWindow::~ProgramWindow() {
  if (program_.state() == QProcess::NotRunning) return;
  program_.terminate();
  if (!program_.waitForFinished(10000)) {
    program_.kill();
    program_.waitForFinished(5000);
  }
}

bool ProgramWindow::Start() {
  program_.start(QStringLiteral(VANTREL_PROGRAM), args_);
  return program_.waitForStarted(10000);
}

namespace {

bool IsMainWindow(const XWindow& w) {
  return w.name == QStringLiteral("Vantrel1.0") && w.instance == QStringLiteral("vantrel");
}

}  // namespace

bool ProgramWindow::FindWindow() {
  window_ = 0;
  for (const XWindow& w : WindowTree()) {
    if (IsMainWindow(w) && PlaceOf(w.id).viewable) window_ = w.id;
  }
  return window_ != 0;
}

bool ProgramWindow::HasWindow() {
  for (const XWindow& w : WindowTree()) {
    if (IsMainWindow(w)) return true;
  }
  return false;
}

void ProgramWindow::Click(controls::Name control, int button) {
  // The window's place on the display is its client area: no window manager frames it.
  ClickAt(PlaceOf(window_).rect.topLeft() + ui::layout::InWindow(control).center(), button);
}

void ProgramWindow::Key(const QString& keys) { RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}); }

void ProgramWindow::Type(const QString& text) { RunTool(QStringLiteral("xdotool"), {QStringLiteral("type"), text}); }

bool ProgramWindow::Close() { return CloseWindow(window_); }

QByteArray& ProgramWindow::said() {
  if (program_.state() == QProcess::NotRunning) said_ += program_.readAll();
  return said_;
}

}  // namespace vantrel::testing
