/*
 * Shows messages and questions on the window's thread, whichever thread asks, unless a seam is set
 * to answer instead. A worker's message is queued to that thread while the worker blocks on a
 * future, which the box's end fulfils. CloseAll finds open messages by their object name and
 * finishes them, which releases such workers.
 */
#include "ui/message_boxes.h"

#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/handover.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QWidget>

#include <future>
#include <memory>

namespace vantrel::ui {

namespace {

// The box deletes itself when closed, so callers only show it and must not keep the pointer.
QMessageBox* NewBox(const QString& title, const QString& text, QWidget* parent) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  box->setTextFormat(Qt::PlainText);
  box->setObjectName(ControlName(controls::kMessageBox));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  return box;
}

}  // namespace

MessageBoxes::MessageBoxes(QWidget* window, const Seams& seams) : QObject(window), window_(window), seams_(seams) {}

void MessageBoxes::Show(std::string_view title, std::string_view text) {
  const QString t = FromUtf8(title);
  const QString m = FromUtf8(text);
  if (seams_.showMessage) {
    RunOnThreadOf(this, [&] { seams_.showMessage(t, m); });
    return;
  }
  // Waiting on a future here would block the very thread that has to show the box, so exec() runs
  // an event loop of its own instead.
  if (QThread::currentThread() == thread()) {
    QMessageBox box(QMessageBox::NoIcon, t, m, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(ControlName(controls::kMessageBox));
    box.exec();
    return;
  }
  // The box belongs to the window's thread and blocks only the caller.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  // The shared pointer keeps the promise alive until set_value has returned, even if the caller
  // has already woken and left.
  QMetaObject::invokeMethod(this, [t, m, closed] {
    QMessageBox* box = NewBox(t, m, nullptr);
    // finished comes however the box ends: by its button, by Esc or by done() in CloseAll.
    QObject::connect(box, &QMessageBox::finished, box, [closed] { closed->set_value(); });
    box->show();
  });
  done.wait();
}

void MessageBoxes::ShowLater(std::string_view title, std::string_view text) {
  const QString t = FromUtf8(title);
  const QString m = FromUtf8(text);
  if (seams_.showMessage) {
    seams_.showMessage(t, m);
    return;
  }
  NewBox(t, m, window_)->show();
}

bool MessageBoxes::AskYesNo(std::string_view title, std::string_view text) {
  bool yes = false;
  // The lambda uses this call's locals by reference, so it relies on RunOnThreadOf returning only
  // after the work has run. Leaving the box with Esc counts as No.
  RunOnThreadOf(this, [&] {
    const QString t = FromUtf8(title);
    const QString m = FromUtf8(text);
    if (seams_.askYesNo) {
      yes = seams_.askYesNo(t, m);
      return;
    }
    QMessageBox box(QMessageBox::Question, t, m, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(ControlName(controls::kQuestionBox));
    yes = box.exec() == QMessageBox::Yes;
  });
  return yes;
}

void MessageBoxes::CloseAll() {
  // Questions carry the name kQuestionBox, so they are left open.
  const QString name = ControlName(controls::kMessageBox);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->objectName() == name && box->isVisible())
      box->done(QMessageBox::Ok);
  }
}

}  // namespace vantrel::ui
