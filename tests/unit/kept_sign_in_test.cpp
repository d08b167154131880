// What a run without the window takes of the browser's kept sign-in, and the
// day's log as both front ends number and write it.
#include "files/kept_sign_in.h"
#include "files/activity_log.h"
#include "files/day_log.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using vantrel::files::KeptSignIn;
using vantrel::net::Cookie;

Cookie Of(std::string domain, std::string name) {
  Cookie c;
  c.includeSubdomains = !domain.empty() && domain[0] == '.';
  c.domain = std::move(domain);
  c.name = std::move(name);
  c.value = "v";
  return c;
}

TEST(KeptSignIn, TheForumsSignInCookieTellsWhichCaseItIs) {
  using State = KeptSignIn::State;
  const struct {
    const char* name;
    std::vector<Cookie> usable, encrypted, expired;
    std::string error;
    State state;
    std::size_t sent;
  } cases[] = {
      {"nothing kept", {}, {}, {}, "", State::kNoneKept, 0},
      {"another forum's sign-in only", {Of("other.example", "vt_auth")}, {}, {}, "", State::kNoneKept, 0},
      {"the sign-in, with a cookie of a parent domain",
       {Of("forum.example.com", "vt_auth"), Of(".example.com", "lang"), Of("example.com", "host_only")},
       {},
       {},
       "",
       State::kUsable,
       2},
      // A fresh sign-in beside an old one that lapsed: the fresh one counts.
      {"fresh beside expired",
       {Of("forum.example.com", "x_auth")},
       {},
       {Of("forum.example.com", "x_auth")},
       "",
       State::kUsable,
       1},
      {"the sign-in expired, another cookie not",
       {Of("forum.example.com", "lang")},
       {},
       {Of("forum.example.com", "vt_auth")},
       "",
       State::kExpired,
       0},
      {"the sign-in kept encrypted",
       {},
       {Of("FORUM.example.com", "vt_auth")},
       {Of("forum.example.com", "lang")},
       "",
       State::kEncrypted,
       0},
      // A forum that names its sign-in otherwise: its credit page tells.
      {"cookies without a sign-in's name", {Of("forum.example.com", "sid")}, {}, {}, "", State::kUsable, 1},
      {"the file cannot be read", {}, {}, {}, "cannot open Cookies: locked", State::kUnreadable, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vantrel::net::KeptCookies kept;
    kept.cookies = c.usable;
    kept.encryptedCookies = c.encrypted;
    kept.expiredCookies = c.expired;
    kept.error = c.error;
    const KeptSignIn signIn = vantrel::files::ForumSignIn(kept, "forum.example.com");
    EXPECT_EQ(signIn.state, c.state);
    EXPECT_EQ(signIn.cookies.size(), c.sent);
    EXPECT_EQ(signIn.expired, static_cast<int>(c.expired.size()));
    EXPECT_EQ(signIn.encrypted, static_cast<int>(c.encrypted.size()));
  }
}

std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(DayLog, RowsAreNumberedOnFromTheDaysFileAndWrittenOnceWhenFinished) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantrel-day-log-test";
  std::filesystem::remove_all(folder);
  std::tm day{};
  day.tm_year = 127;
  day.tm_mon = 0;
  day.tm_mday = 3;
  day.tm_hour = 9;
  const std::string utf8 = folder.generic_string();
  {
    vantrel::files::DayLog earlier(utf8, day);
    EXPECT_EQ(earlier.Add(day, "http://f/t1", "text", "回帖成功"), 1);
  }
  vantrel::files::DayLog log(utf8, day);
  const long long pending = log.Add(day, "http://f/t2", "second", "");
  EXPECT_EQ(pending, 2);
  EXPECT_EQ(log.Add(day, "http://f/task", "", "申请成功"), 3);
  const std::filesystem::path file = folder / vantrel::files::LogFileName(day);
  // The pending row is not in the file until its status comes, and then once, in the place of its ID.
  EXPECT_EQ(Read(file).find("second"), std::string::npos);
  log.Set(pending, 4, "回帖+支持成功");
  log.Set(pending, 4, "again");
  const std::string text = Read(file);
  EXPECT_NE(text.find("\"2\",\"2027-01-03 09:00:00\",\"http://f/t2\",\"second\",\"回帖+支持成功\""), std::string::npos)
      << text;
  EXPECT_EQ(text.find("again"), std::string::npos);
  EXPECT_EQ(vantrel::files::LastLogId(utf8, day), 3);
  std::filesystem::remove_all(folder);
}

}  // namespace
