#include "bot/activity_log.h"
#include "net/text.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(vantrel::bot::LogTimeText(t), vantrel::net::Utf8ToCp936(c.expected)) << c.expected;
  }
}
