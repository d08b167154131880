#include "platform/memory.h"

// windows.h first: psapi.h needs its types.
#include <windows.h>

#include <psapi.h>

namespace vantrel::platform {

// The process's private committed memory (PagefileUsage, which Windows
// reports as the process's private bytes): the heap and the stacks, no file.
std::size_t AnonymousResidentBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<std::size_t>(counters.PagefileUsage);
}

void GiveBackFreedMemory() {
  ::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

}  // namespace vantrel::platform
