#include "net/browser_cookies.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using vantrel::net::KeptCookies;
using vantrel::net::ReadBrowserCookies;

namespace {

constexpr int64_t kNow = 1800000000;  // seconds since the epoch
// The browser's clock: microseconds since 1601-01-01.
int64_t BrowserTime(int64_t unixSeconds) { return (unixSeconds + 11644473600LL) * 1000000; }

class BrowserCookies : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder name outside ASCII, as a user's profile folder may have: the
    // program hands the reader a UTF-8 path.
    std::random_device random;
    dir =
        std::filesystem::temp_directory_path() /
        (u8"browser-cookies-饼干-" + std::u8string(reinterpret_cast<const char8_t*>(std::to_string(random()).c_str())));
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    // The UTF-8 bytes are copied as they are, since path::string() on Windows would convert them
    // to the system's code page. The error message is later searched for this same spelling.
    const std::u8string utf8 = (dir / "Cookies").generic_u8string();
    file = std::string(utf8.begin(), utf8.end());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The columns the browser's cookie table has that the program reads, and one it does not.
  void MakeDatabase(const std::string& rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE cookies (creation_utc INTEGER, host_key TEXT, name TEXT, value TEXT, path TEXT, "
        "expires_utc INTEGER, is_secure INTEGER, is_httponly INTEGER, encrypted_value BLOB DEFAULT '');" +
        rows;
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  std::filesystem::path dir;
  std::string file;  // UTF-8
};

TEST_F(BrowserCookies, KeptCookiesAreReadAsTheBrowserHoldsThem) {
  const std::string future = std::to_string(BrowserTime(kNow + 3600));
  const std::string past = std::to_string(BrowserTime(kNow - 1));
  MakeDatabase("INSERT INTO cookies VALUES (1, '127.0.0.1', 'vt_auth', 'abc123', '/', " + future +
               ", 0, 1, '');"
               "INSERT INTO cookies VALUES (2, '.forum.example', 'lang', 'zh', '/forum', " +
               future +
               ", 1, 0, '');"
               "INSERT INTO cookies VALUES (3, '127.0.0.1', 'old', 'gone', '/', " +
               past +
               ", 0, 0, '');"
               "INSERT INTO cookies VALUES (4, '127.0.0.1', 'sealed', '', '/', " +
               future +
               ", 0, 0, X'763130AB');"
               "INSERT INTO cookies VALUES (5, '127.0.0.1', 'session', 'x', '/', 0, 0, 0, '');"
               "INSERT INTO cookies VALUES (6, '127.0.0.1', 'lapsed', 'y', '/', " +
               std::to_string(BrowserTime(kNow)) + ", 0, 0, '');");
  const KeptCookies kept = ReadBrowserCookies(file, kNow);
  EXPECT_EQ(kept.error, "");
  EXPECT_EQ(kept.encrypted, 1);
  // Those past their expiry, up to the very second, are counted; one without an expiry is no expired one.
  EXPECT_EQ(kept.expired, 2);
  ASSERT_EQ(kept.cookies.size(), 2u);
  const auto& session = kept.cookies[0];
  EXPECT_EQ(session.domain, "127.0.0.1");
  EXPECT_FALSE(session.includeSubdomains);
  EXPECT_EQ(session.name, "vt_auth");
  EXPECT_EQ(session.value, "abc123");
  EXPECT_EQ(session.path, "/");
  EXPECT_EQ(session.expires, kNow + 3600);
  EXPECT_TRUE(session.httpOnly);
  EXPECT_FALSE(session.secure);
  const auto& domain = kept.cookies[1];
  EXPECT_EQ(domain.domain, ".forum.example");
  EXPECT_TRUE(domain.includeSubdomains);
  EXPECT_EQ(domain.path, "/forum");
  EXPECT_TRUE(domain.secure);
}

TEST_F(BrowserCookies, AFirstStartHasNoneAndABrokenFileSaysSo) {
  KeptCookies kept = ReadBrowserCookies(file, kNow);  // not there yet
  EXPECT_TRUE(kept.cookies.empty());
  EXPECT_EQ(kept.error, "");

  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the reader opens it.
  std::ofstream(dir / "Cookies") << "not a database, just some bytes that are long enough to fill a page header";
  kept = ReadBrowserCookies(file, kNow);
  EXPECT_TRUE(kept.cookies.empty());
  EXPECT_NE(kept.error.find(file), std::string::npos) << kept.error;
}

}  // namespace
