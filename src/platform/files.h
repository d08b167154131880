#pragma once

// The program's own files, the operating system's part of them: POSIX
// descriptors on Linux, the C runtime's on Windows with UTF-16 paths. Errors
// are errno values (0: none).

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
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
    kPicked,  // a file the user picked, to read: a link is followed to it
    kUpdate,  // an existing file, to read, cut and write
    kAppend,  // made when missing; every write goes to its end
  };
  static File Open(const std::string& path, Mode mode);
  // A new file beside `path` for the owner alone, named `path` and a suffix
  // of its own (in `name`), to take `path`'s place with MoveOver once written.
  static File CreateBeside(const std::string& path, std::string& name);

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

// The path named by UTF-8 bytes, as std::filesystem takes it on every system
// (a plain string would be read in the ANSI code page on Windows); bytes that
// are no UTF-8 never throw.
std::filesystem::path Utf8Path(std::string_view utf8);

// `from` takes the name `to`, replacing the file that had it, at once.
int MoveOver(const std::string& from, const std::string& to);
int RemoveFile(const std::string& path);

// How bytes reach a file descriptor: the system's write, or a test's
// stand-in. Returns what write(2) returns.
using FileWriter = std::function<long(int fd, const char* data, std::size_t size)>;

// Writes every byte, going on after a short write and an interrupted call.
// Returns 0, or the error that stopped it; a write that takes nothing while
// bytes remain stops it with ENOSPC (a full disk says so that way).
int WriteAll(int fd, std::string_view bytes, const FileWriter& writer = {});

// Empties the file at `path`; a missing file is no error.
int EmptyFile(const std::string& path);

// The local time of `t`, as the user's clock shows it.
std::tm LocalTime(std::time_t t);

}  // namespace vantrel::platform
