#include "ui/files/list_file.h"

#include "net/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::ui {

std::string WriteListFile(const std::string& path, std::string_view bytes, const FileWriter& writer) {
  std::string temporary = path + ".XXXXXX";
  // mkstemp makes the file new (O_EXCL: never through a link), for the owner only.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::string("cannot create a file beside ") + path + ": " + std::strerror(errno);
  int error = net::WriteAll(fd, bytes, writer);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    return "cannot write " + path + ": " + std::strerror(error);
  }
  return {};
}

std::string ReadListFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // the end, or a file that cannot be read (a folder, say): what arrived so far
    }
  }
  ::close(fd);
  return out;
}

}  // namespace vantrel::ui
