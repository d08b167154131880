#include "ui/memory_trim.h"

#include "ui/control_name.h"
#include "ui/controls.h"

#include <QCheckBox>
#include <QTimer>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vantrel::ui {

MemoryTrim::MemoryTrim(QObject* window, const QCheckBox* check, const Seams& seams)
    : QObject(window), check_(check), seams_(seams), timer_(new QTimer(window)) {
  timer_->setObjectName(ControlName(controls::kTrimTimer));
  connect(timer_, &QTimer::timeout, this, &MemoryTrim::Tick);
  timer_->start(500);
}

void MemoryTrim::Tick() {
  if (!check_->isChecked() || !seams_.trimMemory) return;
  // What is freed and not given back stays resident, so it counts as growth;
  // what the heap reuses does not.
  const std::size_t held = seams_.anonymousBytes ? seams_.anonymousBytes() : 0;
  low_ = std::min(low_, held);
  if (!due_ && held < low_ + kWorthBytes) return;
  due_ = false;
  low_ = held;
  seams_.trimMemory();
}

// From /proc/self/statm (resident less file-backed and shared pages): a read
// the kernel answers from its counters, where asking the heap what it holds
// free walks every free chunk of every arena. The file stays open and is read
// again from its start, where the kernel writes the figures afresh.
std::size_t MemoryTrim::AnonymousResidentBytes() {
  static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  unsigned long long fields[3];  // size, resident, shared (in pages)
  const char* at = text;
  for (unsigned long long& field : fields) {
    char* end = nullptr;
    field = std::strtoull(at, &end, 10);
    if (end == at) return 0;
    at = end;
  }
  if (fields[2] > fields[1]) return 0;
  return static_cast<std::size_t>(fields[1] - fields[2]) * page;
}

void MemoryTrim::GiveBack() { ::malloc_trim(0); }

}  // namespace vantrel::ui
