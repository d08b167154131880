#include "platform/files.h"

#include <cerrno>

namespace vantrel::platform {

namespace detail {
long WriteSome(int fd, const char* data, std::size_t size);  // the system's write
}  // namespace detail

int WriteAll(int fd, std::string_view bytes, const FileWriter& writer) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = writer ? writer(fd, bytes.data() + done, bytes.size() - done)
                          : detail::WriteSome(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace vantrel::platform
