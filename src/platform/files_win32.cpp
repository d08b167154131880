/*
 * Does file work on Windows through C runtime descriptors and wide-character system calls, with
 * paths given as UTF-8. A path passes through Wide before the system sees it. Open and
 * CreateBeside return a File that holds either a descriptor or -1 with an error, and the reading,
 * sizing, truncating and syncing methods then work on that descriptor. File operations report 0 or
 * an errno value, while WriteSome hands on the result of _write.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

namespace vantrel::platform {

namespace detail {
// _write takes an unsigned count and returns an int, so one call is held to 1 GiB, which fits
// both. Asked for 3 GiB it writes at most 1 GiB, and the caller must go on from the returned
// count.
long WriteSome(int fd, const char* data, std::size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size > 0x40000000 ? 0x40000000 : size));
}
}  // namespace detail

namespace {

// UTF-16 for the system's wide calls; a byte that is no UTF-8 becomes U+FFFD, never an exception.
std::wstring Wide(std::string_view utf8) {
  // MultiByteToWideChar fails on a length of zero, so an empty path is answered here.
  if (utf8.empty()) return {};
  // This call only measures. The length is passed explicitly, so the view needs no terminating
  // null and n counts none.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

File File::Open(const std::string& path, Mode mode) {
  // Binary, so that no line end is translated; not inherited by programs the process starts.
  int flags = _O_BINARY | _O_NOINHERIT;
  switch (mode) {
    case Mode::kRead:
    case Mode::kPicked:
      flags |= _O_RDONLY;
      break;
    case Mode::kUpdate:
      flags |= _O_RDWR;
      break;
    case Mode::kAppend:
      flags |= _O_RDWR | _O_APPEND | _O_CREAT;
      break;
  }
  int fd = -1;
  // The permission bits matter only when the call creates a file, which here only kAppend can do.
  const errno_t error = ::_wsopen_s(&fd, Wide(path).c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  return error != 0 ? File(-1, error) : File(fd, 0);
}

File File::CreateBeside(const std::string& path, std::string& name) {
  // A name nobody has: made with _O_EXCL, tried again on the rare clash.
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  // With the process id mixed in, two processes that read the same counter value still start from
  // different seeds.
  unsigned long long seed = static_cast<unsigned long long>(now.QuadPart) ^ ::GetCurrentProcessId();
  int error = EEXIST;
  // Only a clash leads to another try; a missing directory, for instance, ends the loop at once.
  // The seed runs on between attempts, so the next name differs. After 100 clashes the caller gets
  // EEXIST.
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    name = path + ".";
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      // The low bits of such a generator repeat after short periods, so the digit is taken from
      // the higher ones.
      name += kDigits[(seed >> 33) % 36];
    }
    int fd = -1;
    error = ::_wsopen_s(&fd, Wide(name).c_str(), _O_BINARY | _O_NOINHERIT | _O_RDWR | _O_CREAT | _O_EXCL, _SH_DENYNO,
                        _S_IREAD | _S_IWRITE);
    if (error == 0) return File(fd, 0);
  }
  return File(-1, error);
}

int File::ReadAll(std::string& out) {
  char buffer[64 * 1024];
  for (;;) {
    const int n = ::_read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      // Appends to what the caller already had, and what was read before an error stays in the
      // string.
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return 0;
    } else {
      return errno;
    }
  }
}

int File::Size(long long& size) {
  const long long end = ::_filelengthi64(fd_);
  if (end < 0) return errno;
  size = end;
  return 0;
}

int File::ReadAt(long long offset, char* buffer, std::size_t size, long& got) {
  got = 0;
  // This moves the descriptor's position, so a ReadAll afterwards starts where this read ended.
  if (::_lseeki64(fd_, offset, SEEK_SET) < 0) return errno;
  const int n = ::_read(fd_, buffer, static_cast<unsigned>(size));
  if (n < 0) return errno;
  got = n;
  return 0;
}

// Unlike its neighbours, _chsize_s returns the error code itself. A size beyond the end lengthens
// the file with zeros.
int File::Truncate(long long size) { return ::_chsize_s(fd_, size); }

int File::SyncData() { return ::_commit(fd_) == 0 ? 0 : errno; }

int File::Close() {
  if (fd_ < 0) return 0;
  const int result = ::_close(fd_);
  // Forgotten even when closing failed: the number may soon belong to another file, which a second
  // Close would otherwise shut.
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

int MoveOver(const std::string& from, const std::string& to) {
  // No copying is allowed for, so a move to another volume fails and comes back as EACCES.
  if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  // The system's reason as the errno values the callers tell the user.
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EACCES;
  }
}

// A wide string is the native form of a path here; narrow text would be read in the system's code
// page instead.
std::filesystem::path Utf8Path(std::string_view utf8) { return Wide(utf8); }

int RemoveFile(const std::string& path) { return ::_wunlink(Wide(path).c_str()) == 0 ? 0 : errno; }

std::tm LocalTime(std::time_t t) {
  std::tm local{};
  ::localtime_s(&local, &t);
  return local;
}

}  // namespace vantrel::platform
