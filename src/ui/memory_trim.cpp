#include "ui/memory_trim.h"

#include "platform/memory.h"

#include "ui/control_name.h"
#include "ui/controls.h"

#include <QTimer>

#include <algorithm>

namespace vantrel::ui {

MemoryTrim::MemoryTrim(QObject* window, bool on, const Seams& seams)
    : QObject(window), on_(on), seams_(seams), timer_(new QTimer(window)) {
  timer_->setObjectName(ControlName(controls::kTrimTimer));
  connect(timer_, &QTimer::timeout, this, &MemoryTrim::Tick);
  timer_->start(500);
}

void MemoryTrim::Tick() {
  if (!on_ || !seams_.trimMemory) return;
  // What is freed and not given back stays resident, so it counts as growth;
  // what the heap reuses does not.
  const std::size_t held = seams_.anonymousBytes ? seams_.anonymousBytes() : 0;
  low_ = std::min(low_, held);
  if (!due_ && held < low_ + kWorthBytes) return;
  due_ = false;
  low_ = held;
  seams_.trimMemory();
}

std::size_t MemoryTrim::AnonymousResidentBytes() { return platform::AnonymousResidentBytes(); }

void MemoryTrim::GiveBack() { platform::GiveBackFreedMemory(); }

}  // namespace vantrel::ui
