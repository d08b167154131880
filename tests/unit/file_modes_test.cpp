// On Linux the program's files are their owner's alone (mode 0600): the day's
// log file and the list files as they are first made and as they are replaced.
// On Windows they are kept in the user's own profile folders instead.
#include "temp_folder.h"
#include "files/activity_log.h"
#include "files/list_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>

namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 07777;
}

using FileModes = TempFolder;

TEST_F(FileModes, TheLogAndListFilesAreTheOwnersAlone) {
  std::tm day{};
  day.tm_year = 124;
  day.tm_mon = 4;
  day.tm_mday = 1;
  ASSERT_EQ(vantrel::files::AppendLogLine(folder, day, "\"1\"\r\n"), "");
  EXPECT_EQ(ModeOf(folder + "/2024-05-01.csv"), 0600u);
  const std::string list = folder + "/tz.txt";
  ASSERT_EQ(vantrel::files::WriteListFile(list, "http://a/1\r\n"), "");
  EXPECT_EQ(ModeOf(list), 0600u);
  ASSERT_EQ(vantrel::files::WriteListFile(list, "http://b/2\r\n"), "");  // its replacement too
  EXPECT_EQ(ModeOf(list), 0600u);
}

}  // namespace
