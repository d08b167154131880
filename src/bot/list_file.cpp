/*
 * Moves whole files between memory and disk through POSIX descriptors, looping because one write
 * or read may transfer fewer bytes than asked.
 */
#include "bot/list_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace vantrel::bot {

bool WriteListFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = false;
  if (::flock(fd, LOCK_EX) == 0) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // Empty bytes skip the loop and still count as written, since 0 == 0; a break partway leaves
    // done short and gives false.
    written = done == bytes.size();
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
  return written;
}

std::string ReadListFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal (EINTR) matches neither branch, so the loop tries again.
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // the end, or a file that cannot be read (a folder, say): what arrived so far
    }
  }
  ::close(fd);
  return out;
}

}  // namespace vantrel::bot
