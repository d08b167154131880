// Thread-list files on arbitrary bytes: a file is written whole and read back
// byte for byte, a write that fails leaves the old file as it was and nothing
// beside it, the text a file shows is UTF-8 cut into lines that join back
// into it, and keeping what a file showed is stable: the bytes kept, read and
// kept again, do not change. An input whose first byte is zero also names a
// forum base (the rest, up to 64 bytes) for the built-in list.
#include "fuzz_support.h"
#include "net/file_text.h"
#include "net/lines.h"
#include "files/list_file.h"
#include "files/thread_list.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace vantrel;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_lists: %s\n", what);
  std::abort();
}

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(fuzzing::TemporaryFolder().c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

void FileRoundTrip(const std::string& bytes) {
  const std::string path = fuzzing::TemporaryFolder() + "/threads.txt";
  if (!files::WriteListFile(path, bytes).empty()) Fail("a list file could not be written");
  if (files::ReadListFile(path) != bytes) Fail("a list file reads back otherwise than written");

  // The same bytes again, a few at a time, as a slow disk takes them.
  const std::size_t step = bytes.empty() ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 7;
  const files::FileWriter trickle = [step](int fd, const char* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size < step ? size : step));
  };
  if (!files::WriteListFile(path, bytes, trickle).empty()) Fail("a list file written in pieces could not be written");
  if (files::ReadListFile(path) != bytes) Fail("a list file written in pieces reads back otherwise");

  // Another text that fails part way, as a full disk does: the old file stays, nothing is left beside it.
  if (!bytes.empty()) {
    const std::size_t failAt = static_cast<unsigned char>(bytes.back()) % (bytes.size() + 1);
    std::size_t written = 0;
    const files::FileWriter full = [&written, failAt](int fd, const char* data, std::size_t size) -> long {
      if (written >= failAt) {
        errno = ENOSPC;
        return -1;
      }
      const std::size_t n = size < failAt - written ? size : failAt - written;
      const long done = static_cast<long>(::write(fd, data, n));
      if (done > 0) written += static_cast<std::size_t>(done);
      return done;
    };
    const std::string other = bytes + "http://x/1";
    if (files::WriteListFile(path, other, full).empty()) Fail("a write that failed is taken as done");
    if (files::ReadListFile(path) != bytes) Fail("a failed write changed the old file");
    const std::vector<std::string> entries = Entries();
    if (entries.size() != 1 || entries[0] != "threads.txt") Fail("a failed write left a file beside the list");
  }
}

void Lines(const std::string& text) {
  const std::vector<std::string> lines = net::LineList(text);
  if (net::LineCount(text) != lines.size()) Fail("LineCount disagrees with LineList");
  std::size_t visited = 0;
  net::VisitLines(text, [&](std::string_view line) {
    if (visited >= lines.size() || line != lines[visited]) Fail("VisitLines disagrees with LineList");
    ++visited;
    return true;
  });
  if (visited != lines.size()) Fail("VisitLines did not visit every line");
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("\r\n") != std::string::npos) Fail("a line holds a line break");
    if (i > 0) joined += "\r\n";
    joined += lines[i];
  }
  // A trailing separator adds no line.
  if (joined != text && joined + "\r\n" != text) Fail("the lines do not join back into the text");
  if (text.empty() != lines.empty()) Fail("an empty text has lines, or a text none");
  // Stopping early visits no more.
  std::size_t stopped = 0;
  net::VisitLines(text, [&](std::string_view) { return ++stopped < 2; });
  if (stopped != (lines.size() < 2 ? lines.size() : 2)) Fail("VisitLines went on after its visitor stopped");
}

void Texts(const std::string& bytes) {
  const std::string text = net::TextOfFile(bytes);
  if (!fuzzing::IsUtf8(text)) Fail("a file's text is not UTF-8");
  if (text.find('\0') != std::string::npos) Fail("a file's text holds a zero byte");
  Lines(text);
  // The list box keeps what it shows; keeping it again changes nothing.
  const std::string kept = net::FileBytesOf(text);
  if (kept.find('\0') != std::string::npos) Fail("kept bytes hold a zero byte");
  const std::string shown = net::TextOfFile(kept);
  if (net::FileBytesOf(shown) != kept) Fail("keeping a kept list again changes its bytes");
  if (net::LineCount(shown) != net::LineCount(text)) Fail("keeping a list changes its number of lines");
}

void BuiltinList(std::string_view base) {
  const std::string list = files::BuiltinThreadList(base);
  if (base.find("\r\n") != std::string_view::npos) return;
  static constexpr std::string_view kPath = "/forum.php?mod=viewthread&tid=";
  static constexpr std::string_view kPage = "&extra=page%3D";
  const auto digits = [](std::string_view s) {
    for (const char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  std::size_t count = 0;
  std::string_view previous = "000";
  net::VisitLines(list, [&](std::string_view line) {
    ++count;
    if (line.size() != base.size() + kPath.size() + 7 + kPage.size() + 3 || line.substr(0, base.size()) != base ||
        line.substr(base.size(), kPath.size()) != kPath ||
        line.substr(base.size() + kPath.size() + 7, kPage.size()) != kPage) {
      Fail("a built-in line is not an address on the base");
    }
    const std::string_view tid = line.substr(base.size() + kPath.size(), 7);
    const std::string_view page = line.substr(line.size() - 3);
    if (!digits(tid) || !digits(page)) Fail("a built-in line's numbers are not digits");
    if (tid < "2295529" || tid > "4219374") Fail("a built-in thread number out of range");
    if (page < "201" || page > "440" || page == "322" || page == "323") Fail("a built-in page number out of range");
    if (page < previous) Fail("the built-in pages are out of order");
    previous = page;
    return true;
  });
  if (count != 10234) Fail("the built-in list does not have its 10,234 lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  FileRoundTrip(bytes);
  Texts(bytes);
  if (size > 0 && size <= 65 && bytes[0] == '\0') BuiltinList(std::string_view(bytes).substr(1));
  return 0;
}
