/*
 * Carries out File and the path helpers with POSIX calls. Open and CreateBeside wrap a new
 * descriptor or the errno in a File, whose methods then work on that descriptor until Close gives
 * it up.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vantrel::platform {

namespace detail {
long WriteSome(int fd, const char* data, std::size_t size) { return static_cast<long>(::write(fd, data, size)); }
}  // namespace detail

File File::Open(const std::string& path, Mode mode) {
  int flags = O_CLOEXEC | O_NOFOLLOW;
  switch (mode) {
    case Mode::kRead:
      flags |= O_RDONLY;
      break;
    case Mode::kPicked:
      // Assigned, not added, which drops O_NOFOLLOW so that a picked link is followed.
      flags = O_CLOEXEC | O_RDONLY;
      break;
    case Mode::kUpdate:
      flags |= O_RDWR;
      break;
    case Mode::kAppend:
      flags |= O_RDWR | O_APPEND | O_CREAT;
      break;
  }
  const int fd = ::open(path.c_str(), flags, 0600);
  return fd < 0 ? File(-1, errno) : File(fd, 0);
}

File File::CreateBeside(const std::string& path, std::string& name) {
  // mkostemp overwrites the six X in place, so name holds the real file name afterwards. Staying
  // in the directory of path lets a later rename work within one file system.
  name = path + ".XXXXXX";
  // mkostemp makes the file new (O_EXCL: never through a link), for the owner only.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  return fd < 0 ? File(-1, errno) : File(fd, 0);
}

int File::ReadAll(std::string& out) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      // Appends, so what out held before stays, as does the part read before an error.
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

int File::Size(long long& size) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  // A pipe or device has no meaningful length and counts as 0.
  size = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 0;
  return 0;
}

int File::ReadAt(long long offset, char* buffer, std::size_t size, long& got) {
  const ssize_t n = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
  // got may be less than size, and is 0 at the end of the file; pread leaves the file position
  // alone.
  got = n < 0 ? 0 : static_cast<long>(n);
  return n < 0 ? errno : 0;
}

int File::Truncate(long long size) { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? 0 : errno; }

int File::SyncData() { return ::fdatasync(fd_) == 0 ? 0 : errno; }

int File::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  // Cleared even when close fails, so the destructor cannot close a number the system may have
  // given to another file.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

int MoveOver(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

std::filesystem::path Utf8Path(std::string_view utf8) { return std::string(utf8); }  // bytes, as the system takes them

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace vantrel::platform
