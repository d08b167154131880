/*
 * Keeps the descriptor's ownership and the write loop apart from the system calls beneath them. A
 * move hands the descriptor on, so one File at a time closes it.
 */
#include "platform/files.h"

#include <cerrno>

namespace vantrel::platform {

namespace detail {
long WriteSome(int fd, const char* data, std::size_t size);  // the system's write
}  // namespace detail

File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    error_ = other.error_;
    // Without this, the destructor of other would close the descriptor that now belongs here.
    other.fd_ = -1;
  }
  return *this;
}

File::~File() { Close(); }

int EmptyFile(const std::string& path) {
  File file = File::Open(path, File::Mode::kUpdate);
  if (!file.ok()) return file.error() == ENOENT ? 0 : file.error();
  const int error = file.Truncate(0);
  const int closed = file.Close();
  // The file is closed even when the cut failed, and the cut's error is the one reported.
  return error != 0 ? error : closed;
}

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
