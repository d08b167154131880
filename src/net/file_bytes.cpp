/*
 * Writes a whole buffer to a descriptor, looping until no byte is left or a call fails.
 */
#include "net/file_bytes.h"

#include <unistd.h>

#include <cerrno>

namespace vantrel::net {

int WriteAll(int fd, std::string_view bytes, const FileWriter& writer) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long n = writer ? writer(fd, bytes.data() + done, bytes.size() - done)
                          : static_cast<long>(::write(fd, bytes.data() + done, bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    // After 4 of 10 bytes, the next call starts at byte 4 with 6 left.
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace vantrel::net
