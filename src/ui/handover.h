#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <utility>

namespace vantrel::ui {

// How work crosses from a worker to the window's thread.

// Runs f on the thread of `owner` and waits for it; at once when called there.
inline void RunOnThreadOf(QObject* owner, const std::function<void()>& f) {
  if (QThread::currentThread() == owner->thread()) {
    f();
  } else {
    QMetaObject::invokeMethod(
        owner, [&f] { f(); }, Qt::BlockingQueuedConnection);
  }
}

// Work a worker hands to the window's thread: taken on the window's thread
// before the worker starts; the work runs there later, or never once `alive`
// is gone. The application object lives as long as the program, so the check
// is made on the window's thread, where `alive` ends.
using Handover = std::function<void(std::function<void()>)>;
inline Handover HandoverWhile(QObject* alive) {
  QPointer<QObject> guard(alive);
  return [guard](std::function<void()> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard, work = std::move(work)] {
          if (!guard.isNull()) work();
        },
        Qt::QueuedConnection);
  };
}

}  // namespace vantrel::ui
