#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace vantrel::files {

// Time of day for the log's time column: "9时5分7秒", "14时30分", "14时",
// or empty at midnight.
std::string LogTimeText(const std::tm& localTime);

// The log's files: one a day ("2024-05-01.csv", local date), UTF-8 with a
// byte-order mark so that spreadsheet programs read the Chinese right, a
// header line, then one line a finished row: ID, 时间, 地址, 内容, 状态.
std::string LogFileName(const std::tm& localTime);
std::string LogFileTime(const std::tm& localTime);  // "2024-05-01 09:05:07"
// One line of UTF-8 fields: each quoted, its quotes doubled; a field that a
// spreadsheet would run as a formula (=, +, -, @, tab, CR first) is given a
// leading ' so that it stays text. Ends with "\r\n".
std::string LogCsvLine(const std::vector<std::string>& utf8Fields);
// Appends the line to the day's file in `folder`; a new file begins with the
// mark and the header. The line goes in one write. Empty on success, else why not.
std::string AppendLogLine(const std::string& folder, const std::tm& localTime, const std::string& line);
// At start: the newest day's file in `folder` loses a last line that a kill
// tore, so a spreadsheet opened before the next row never reads it run into
// another. Nothing else changes; a folder or file that is not there is left so.
void MendLastLogFile(const std::string& folder);
// The highest ID the day's file in `folder` holds, 0 when it holds none: a
// start numbers on from it, so that one day's file never repeats an ID.
long long LastLogId(const std::string& folder, const std::tm& localTime);

}  // namespace vantrel::files
