#pragma once

#include <array>
#include <ctime>
#include <map>
#include <string>

namespace vantrel::files {

// The day's log file as the front ends keep it. Rows are numbered on from
// the highest ID the day's file held at start, so that one day's file never
// repeats an ID across deletions, clearing and restarts; each row goes to
// the file once, whole, when its status is written. Not thread-safe: one
// thread (the window's, the console's) owns it.
class DayLog {
 public:
  static constexpr int kColumns = 5;  // ID, 时间, 地址, 内容, 状态
  // `folder` empty: no row is kept in a file, and IDs count from 1. Else
  // the newest day's file loses a last line that a kill tore.
  DayLog(std::string folder, const std::tm& now);

  // A new row's ID, its time and columns 2 to 4; one that comes with its
  // status is finished and goes to the file at once.
  long long Add(const std::tm& time, const std::string& address, const std::string& content, const std::string& status);
  // Writes column 2, 3 or 4 of a row still unfinished; the status finishes it.
  void Set(long long id, int column, const std::string& text);

  long long LastId() const { return lastId_; }
  bool Keeps() const { return !folder_.empty(); }

 private:
  void Keep(long long id);

  std::string folder_;
  long long lastId_ = 0;
  struct Unfinished {
    std::tm time{};
    std::array<std::string, kColumns> cells;
  };
  std::map<long long, Unfinished> unfinished_;
  bool failing_ = false;  // a disk that stays full is said once, not once a row
};

// Makes the folder and those above it; the folder itself for its owner only
// when it is made here. True when it is there now.
bool MakePrivateFolder(const std::string& folder);

}  // namespace vantrel::files
