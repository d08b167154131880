#pragma once

// The program's own files, the operating system's part of them: POSIX
// descriptors on Linux, the C runtime's on Windows with UTF-16 paths. Errors
// are errno values (0: none).

#include <ctime>
#include <string>
#include <string_view>

namespace vantrel::platform {

// A file opened by its UTF-8 path: in binary, never through a symbolic link
// where the platform has them, not inherited by programs the process starts.
// A file it creates is its owner's alone.
class File {
 public:
  enum class Mode {
    kRead,    // an existing file, to read
    kUpdate,  // an existing file, to read, cut and write
    kAppend,  // made when missing; every write goes to its end
  };
  static File Open(const std::string& path, Mode mode);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }  // why Open failed
  int descriptor() const { return fd_; }

  int ReadAll(std::string& out);  // from where it stands to the end
  int Size(long long& size);
  int ReadAt(long long offset, char* buffer, std::size_t size, long& got);
  int Truncate(long long size);
  int SyncData();  // what was written is on the disk when it returns 0
  int Close();

 private:
  File(int fd, int error) : fd_(fd), error_(error) {}
  int fd_ = -1;
  int error_ = 0;
};

// Empties the file at `path`; a missing file is no error.
int EmptyFile(const std::string& path);

// The local time of `t`, as the user's clock shows it.
std::tm LocalTime(std::time_t t);

}  // namespace vantrel::platform
