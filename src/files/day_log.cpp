#include "files/day_log.h"

#include "files/activity_log.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace vantrel::files {

bool MakePrivateFolder(const std::string& folder) {
  const std::filesystem::path path = platform::Utf8Path(folder);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return true;
  if (!std::filesystem::create_directories(path, error) && !std::filesystem::is_directory(path, error)) return false;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, error);
  return !error;
}

DayLog::DayLog(std::string folder, const std::tm& now) : folder_(std::move(folder)) {
  if (folder_.empty()) return;
  MendLastLogFile(folder_);
  lastId_ = LastLogId(folder_, now);
}

long long DayLog::Add(const std::tm& time, const std::string& address, const std::string& content,
                      const std::string& status) {
  const long long id = ++lastId_;
  if (folder_.empty()) return id;
  Unfinished& row = unfinished_[id];
  row.time = time;
  row.cells = {std::to_string(id), LogFileTime(time), address, content, status};
  if (!status.empty()) Keep(id);
  return id;
}

void DayLog::Set(long long id, int column, const std::string& text) {
  if (column < 2 || column >= kColumns) return;
  const auto row = unfinished_.find(id);
  if (row == unfinished_.end()) return;
  row->second.cells[static_cast<std::size_t>(column)] = text;
  if (column == kColumns - 1) Keep(id);
}

void DayLog::Keep(long long id) {
  const auto found = unfinished_.find(id);
  const Unfinished row = std::move(found->second);
  unfinished_.erase(found);
  std::string failure;
  if (!MakePrivateFolder(folder_)) {
    failure = "cannot make the log folder " + folder_;
  } else {
    failure =
        AppendLogLine(folder_, row.time, LogCsvLine(std::vector<std::string>(row.cells.begin(), row.cells.end())));
  }
  if (!failure.empty() && !failing_) platform::Diagnose(failure);
  failing_ = !failure.empty();
}

}  // namespace vantrel::files
