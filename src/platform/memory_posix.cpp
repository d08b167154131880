#include "platform/memory.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>

namespace vantrel::platform {

// From /proc/self/statm (resident less file-backed and shared pages): a read
// the kernel answers from its counters, where asking the heap what it holds
// free walks every free chunk of every arena. The file stays open and is read
// again from its start, where the kernel writes the figures afresh.
std::size_t AnonymousResidentBytes() {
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

void GiveBackFreedMemory() { ::malloc_trim(0); }

}  // namespace vantrel::platform
