#pragma once

#include "ui/seams.h"

#include <QObject>

#include <cstddef>

class QTimer;

namespace vantrel::ui {

// 内存优化: every 500 ms, while it is on, freed heap goes back to the
// system when there is something worth giving.
class MemoryTrim : public QObject {
 public:
  MemoryTrim(QObject* window, bool on, const Seams& seams);

  // 内存优化 checked or not.
  void SetOn(bool on) { on_ = on; }

  // The tick: a trim hands pages back that the next allocations fault in
  // again, so it is done only when due (MarkDue) or when the process has
  // grown by kWorthBytes since its low point.
  void Tick();
  // After the log was cleared or the window hidden.
  void MarkDue() { due_ = true; }
  static constexpr std::size_t kWorthBytes = 4u << 20;

  // The process's anonymous resident memory; 0 when it cannot be read.
  static std::size_t AnonymousResidentBytes();
  // Gives the heap's free memory back to the system.
  static void GiveBack();

 private:
  bool on_;
  const Seams& seams_;
  QTimer* timer_;
  bool due_ = false;
  std::size_t low_ = 0;
};

}  // namespace vantrel::ui
