#include "files/activity_log.h"

#include "platform/files.h"

#include <algorithm>
#include <filesystem>

#include <cerrno>
#include <cstring>

namespace vantrel::files {

std::string LogTimeText(const std::tm& t) {
  static const std::string kHour = "时";
  static const std::string kMinute = "分";
  static const std::string kSecond = "秒";
  std::string out;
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
void CutTornLine(platform::File& file, long long size) {
  char tail[2] = {};
  long got = 0;
  if (size >= 2 && file.ReadAt(size - 2, tail, 2, got) == 0 && got == 2 && tail[0] == '\r' && tail[1] == '\n') return;
  const long long window = std::min<long long>(size, 1 << 20);
  std::string bytes(static_cast<std::size_t>(window), '\0');
  if (file.ReadAt(size - window, bytes.data(), bytes.size(), got) != 0 || got != static_cast<long>(bytes.size()))
    return;
  const std::size_t end = bytes.rfind("\r\n");
  const long long keep =
      end == std::string::npos ? (window == size ? 0 : -1) : size - window + static_cast<long long>(end) + 2;
  if (keep >= 0) file.Truncate(keep);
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
  std::string newest;
  std::error_code error;
  for (std::filesystem::directory_iterator it(platform::Utf8Path(folder), error), end; !error && it != end;
       it.increment(error)) {
    const std::u8string utf8Name = it->path().filename().u8string();
    const std::string name(utf8Name.begin(), utf8Name.end());
    if (IsDayFileName(name) && name > newest) newest = name;
  }
  if (newest.empty()) return;
  platform::File file = platform::File::Open(folder + "/" + newest, platform::File::Mode::kUpdate);
  long long size = 0;
  if (file.ok() && file.Size(size) == 0 && size > 0) CutTornLine(file, size);
}

long long LastLogId(const std::string& folder, const std::tm& t) {
  platform::File file = platform::File::Open(folder + "/" + LogFileName(t), platform::File::Mode::kRead);
  if (!file.ok()) return 0;
  std::string bytes;
  file.ReadAll(bytes);
  file.Close();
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
  platform::File file = platform::File::Open(path, platform::File::Mode::kAppend);
  if (!file.ok()) return "cannot open " + path + ": " + std::strerror(file.error());
  long long size = 0;
  std::string bytes;
  if (file.Size(size) == 0 && size > 0) CutTornLine(file, size);
  if (file.Size(size) == 0 && size == 0) {
    bytes = "\xEF\xBB\xBF" + LogCsvLine({"ID", "时间", "地址", "内容", "状态"});
  }
  bytes += line;
  int error = platform::WriteAll(file.descriptor(), bytes);
  if (const int closed = file.Close(); closed != 0 && error == 0) error = closed;
  if (error != 0) return "cannot write " + path + ": " + std::strerror(error);
  return {};
}

}  // namespace vantrel::files
