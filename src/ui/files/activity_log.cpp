#include "ui/files/activity_log.h"

#include "net/file_bytes.h"

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel::ui {

std::string LogTimeText(const std::tm& t) {
  static const std::string kHour = "时";
  static const std::string kMinute = "分";
  static const std::string kSecond = "秒";
  std::string out;
  // Zero units are dropped from the end only: 14:00:05 gives "14时0分5秒", while 14:30:00 gives
  // "14时30分".
  if (t.tm_sec != 0) {
    out = std::to_string(t.tm_hour) + kHour + std::to_string(t.tm_min) + kMinute + std::to_string(t.tm_sec) + kSecond;
  } else if (t.tm_min != 0) {
    out = std::to_string(t.tm_hour) + kHour + std::to_string(t.tm_min) + kMinute;
  } else if (t.tm_hour != 0) {
    out = std::to_string(t.tm_hour) + kHour;
  }
  return out;
}

std::string LogFileName(const std::tm& t) {
  char name[32];
  std::strftime(name, sizeof name, "%Y-%m-%d.csv", &t);
  return name;
}

std::string LogFileTime(const std::tm& t) {
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &t);
  return text;
}

std::string LogCsvLine(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i];
    if (i > 0) line += ',';
    line += '"';
    // The empty test comes first because an empty field has no first character to look at. A field
    // =1"2 is written as "'=1""2".
    if (!f.empty() && std::strchr("=+-@\t\r", f.front()) != nullptr) line += '\'';
    for (const char c : f) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  line += "\r\n";
  return line;
}

namespace {

// A line that a kill tore off in the middle of its write would run into the
// next one and be misread by a spreadsheet: the file is cut back to the end
// of its last whole line (to nothing, header and all, when there is none).
void CutTornLine(int fd, off_t size) {
  char tail[2] = {};
  if (size >= 2 && ::pread(fd, tail, 2, size - 2) == 2 && tail[0] == '\r' && tail[1] == '\n') return;
  const off_t window = std::min<off_t>(size, 1 << 20);
  std::string bytes(static_cast<std::size_t>(window), '\0');
  if (::pread(fd, bytes.data(), bytes.size(), size - window) != static_cast<ssize_t>(bytes.size())) return;
  const std::size_t end = bytes.rfind("\r\n");
  const off_t keep = end == std::string::npos ? (window == size ? 0 : -1) : size - window + static_cast<off_t>(end) + 2;
  if (keep >= 0) (void)!::ftruncate(fd, keep);
}

// "2024-05-01.csv": the day's files by name, which sort as their dates.
bool IsDayFileName(const std::string& name) {
  static const char kShape[] = "dddd-dd-dd.csv";
  if (name.size() != sizeof kShape - 1) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (kShape[i] == 'd' ? (name[i] < '0' || name[i] > '9') : name[i] != kShape[i]) return false;
  }
  return true;
}

}  // namespace

void MendLastLogFile(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::string newest;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (IsDayFileName(name) && name > newest) newest = name;
  }
  ::closedir(dir);
  if (newest.empty()) return;
  const int fd = ::open((folder + "/" + newest).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) CutTornLine(fd, st.st_size);
  ::close(fd);
}

long long LastLogId(const std::string& folder, const std::tm& t) {
  const int fd = ::open((folder + "/" + LogFileName(t)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  std::string bytes;
  char buffer[64 * 1024];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // Each line begins with its quoted ID; the header's "ID" and anything else is no number.
  long long highest = 0;
  for (std::size_t line = 0; line < bytes.size();) {
    std::size_t i = line;
    if (bytes.compare(i, 3, "\xEF\xBB\xBF") == 0) i += 3;
    if (i < bytes.size() && bytes[i] == '"') ++i;
    long long id = 0;
    std::size_t digits = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && digits < 15) {
      id = id * 10 + (bytes[i++] - '0');
      ++digits;
    }
    if (digits > 0 && i < bytes.size() && bytes[i] == '"') highest = std::max(highest, id);
    const std::size_t end = bytes.find("\r\n", line);
    if (end == std::string::npos) break;
    line = end + 2;
  }
  return highest;
}

std::string AppendLogLine(const std::string& folder, const std::tm& t, const std::string& line) {
  const std::string path = folder + "/" + LogFileName(t);
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return "cannot open " + path + ": " + std::strerror(errno);
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) CutTornLine(fd, st.st_size);
  if (::fstat(fd, &st) == 0 && st.st_size == 0) {
    bytes = "\xEF\xBB\xBF" + LogCsvLine({"ID", "时间", "地址", "内容", "状态"});
  }
  bytes += line;
  int error = net::WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return "cannot write " + path + ": " + std::strerror(error);
  return {};
}

}  // namespace vantrel::ui
