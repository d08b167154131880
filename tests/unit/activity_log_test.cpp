#include "files/activity_log.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

TEST(LogTimeText, DropsTrailingZeroParts) {
  struct Case {
    int h, m, s;
    const char* expected;
  };
  const Case cases[] = {
      {9, 5, 7, "9时5分7秒"},     {14, 0, 7, "14时0分7秒"}, {14, 30, 0, "14时30分"},
      {14, 0, 0, "14时"},         {9, 0, 0, "9时"},         {0, 0, 0, ""},
      {23, 59, 7, "23时59分7秒"}, {0, 0, 5, "0时0分5秒"},   {0, 7, 0, "0时7分"},
  };
  for (const auto& c : cases) {
    std::tm t{};
    t.tm_hour = c.h;
    t.tm_min = c.m;
    t.tm_sec = c.s;
    EXPECT_EQ(vantrel::files::LogTimeText(t), c.expected) << c.expected;
  }
}

TEST(LogCsvLine, QuotesEveryFieldAndKeepsFormulasAsText) {
  struct Case {
    std::vector<std::string> fields;
    const char* expected;
  };
  const Case cases[] = {
      {{"1", "回帖成功"}, "\"1\",\"回帖成功\"\r\n"},
      {{"他说\"好\"", ""}, "\"他说\"\"好\"\"\",\"\"\r\n"},
      {{"a,b", "x\ny"}, "\"a,b\",\"x\ny\"\r\n"},
      {{"=HYPERLINK(\"http://x\")"}, "\"'=HYPERLINK(\"\"http://x\"\")\"\r\n"},
      {{"+1", "-2", "@SUM(A1)", "\tx", "\rx"}, "\"'+1\",\"'-2\",\"'@SUM(A1)\",\"'\tx\",\"'\rx\"\r\n"},
      {{"a=b", "1-2"}, "\"a=b\",\"1-2\"\r\n"},  // only a leading sign is a formula
  };
  for (const auto& c : cases) EXPECT_EQ(vantrel::files::LogCsvLine(c.fields), c.expected) << c.expected;
}

using LogFile = TempFolder;

TEST_F(LogFile, OneFileADayBeginsWithTheMarkAndTheHeader) {
  const std::string dir = folder;
  std::tm day{};
  day.tm_year = 124;
  day.tm_mon = 4;
  day.tm_mday = 1;
  day.tm_hour = 9;
  day.tm_min = 5;
  day.tm_sec = 7;
  EXPECT_EQ(vantrel::files::LogFileName(day), "2024-05-01.csv");
  EXPECT_EQ(vantrel::files::LogFileTime(day), "2024-05-01 09:05:07");
  ASSERT_EQ(vantrel::files::AppendLogLine(dir, day, "\"1\"\r\n"), "");
  ASSERT_EQ(vantrel::files::AppendLogLine(dir, day, "\"2\"\r\n"), "");
  std::tm next = day;
  next.tm_mday = 2;
  ASSERT_EQ(vantrel::files::AppendLogLine(dir, next, "\"3\"\r\n"), "");
  auto read = [&dir](const char* name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string header = "\xEF\xBB\xBF\"ID\",\"时间\",\"地址\",\"内容\",\"状态\"\r\n";
  EXPECT_EQ(read("2024-05-01.csv"), header + "\"1\"\r\n\"2\"\r\n");
  EXPECT_EQ(read("2024-05-02.csv"), header + "\"3\"\r\n");

  // A line torn by a kill in the middle of its write is cut before the next
  // line goes in; a file torn inside its header starts afresh.
  {
    std::ofstream torn(dir + "/2024-05-01.csv", std::ios::binary | std::ios::app);
    torn << "\"5\",\"9时5";
  }
  ASSERT_EQ(vantrel::files::AppendLogLine(dir, day, "\"6\"\r\n"), "");
  EXPECT_EQ(read("2024-05-01.csv"), header + "\"1\"\r\n\"2\"\r\n\"6\"\r\n");
  {
    std::ofstream torn(dir + "/2024-05-02.csv", std::ios::binary | std::ios::trunc);
    torn << "\xEF\xBB\xBF\"ID\",\"时";
  }
  ASSERT_EQ(vantrel::files::AppendLogLine(dir, next, "\"7\"\r\n"), "");
  EXPECT_EQ(read("2024-05-02.csv"), header + "\"7\"\r\n");

  // At start the newest day's file loses its torn line, before any row is
  // written; older days and other files are left as they are.
  const std::string older = header + "\"1\"\r\n\"torn";
  {
    std::ofstream(dir + "/2024-04-30.csv", std::ios::binary) << older;
    std::ofstream(dir + "/2024-05-02.csv", std::ios::binary | std::ios::app) << "\"8\",\"9时";
    std::ofstream(dir + "/notes.csv", std::ios::binary) << "kept\r\nas is";
  }
  vantrel::files::MendLastLogFile(dir);
  EXPECT_EQ(read("2024-05-02.csv"), header + "\"7\"\r\n");
  EXPECT_EQ(read("2024-04-30.csv"), older);
  EXPECT_EQ(read("notes.csv"), "kept\r\nas is");
  vantrel::files::MendLastLogFile(dir);  // a whole file stays whole
  EXPECT_EQ(read("2024-05-02.csv"), header + "\"7\"\r\n");
  vantrel::files::MendLastLogFile(dir + "/gone");

  // A folder that is not there: the answer says why, nothing is made.
  const std::string failure = vantrel::files::AppendLogLine(dir + "/gone", day, "\"4\"\r\n");
  EXPECT_NE(failure.find(dir + "/gone/2024-05-01.csv"), std::string::npos) << failure;
}
