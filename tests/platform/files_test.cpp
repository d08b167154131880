// The program's files through the platform layer. The same cases run on
// Linux and on Windows (under Wine on the build machine).
#include "platform/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vantrel::platform::File;

class PlatformFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // A name outside ASCII: paths are UTF-8 everywhere in the program.
    const std::u8string name =
        u8"vantrel-文件-" + std::u8string(reinterpret_cast<const char8_t*>(std::to_string(random()).c_str()));
    const std::filesystem::path made = std::filesystem::temp_directory_path() / name;
    ASSERT_TRUE(std::filesystem::create_directory(made));
    const std::u8string utf8 = made.generic_u8string();
    folder = std::string(utf8.begin(), utf8.end());
  }
  void TearDown() override { std::filesystem::remove_all(vantrel::platform::Utf8Path(folder)); }
  std::string Text(const std::string& path) {
    File file = File::Open(path, File::Mode::kRead);
    std::string out;
    if (file.ok()) file.ReadAll(out);
    return out;
  }
  std::string folder;
};

TEST_F(PlatformFiles, AppendReadCutAndSyncKeepEveryByte) {
  const std::string path = folder + "/log.csv";
  EXPECT_EQ(File::Open(path, File::Mode::kRead).error(), ENOENT);
  {
    File file = File::Open(path, File::Mode::kAppend);
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(vantrel::platform::WriteAll(file.descriptor(), "line\r\n"), 0);
    EXPECT_EQ(file.SyncData(), 0);
    EXPECT_EQ(file.Close(), 0);
  }
  {
    File file = File::Open(path, File::Mode::kAppend);  // the end, not the start
    ASSERT_TRUE(file.ok());
    // Line ends and bytes that a file in text mode would change.
    ASSERT_EQ(vantrel::platform::WriteAll(file.descriptor(), std::string("\n\x1A\xFF\0z", 5)), 0);
  }
  EXPECT_EQ(Text(path), std::string("line\r\n\n\x1A\xFF\0z", 11));
  File file = File::Open(path, File::Mode::kUpdate);
  ASSERT_TRUE(file.ok());
  long long size = 0;
  EXPECT_EQ(file.Size(size), 0);
  EXPECT_EQ(size, 11);
  char tail[2] = {};
  long got = 0;
  EXPECT_EQ(file.ReadAt(4, tail, 2, got), 0);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(std::string(tail, 2), "\r\n");
  EXPECT_EQ(file.Truncate(6), 0);
  EXPECT_EQ(file.Close(), 0);
  EXPECT_EQ(Text(path), "line\r\n");
  EXPECT_EQ(vantrel::platform::EmptyFile(path), 0);
  EXPECT_EQ(Text(path), "");
  EXPECT_EQ(vantrel::platform::EmptyFile(folder + "/missing"), 0);
}

TEST_F(PlatformFiles, ANewFileBesideTakesTheNameOfTheOldOneWhole) {
  const std::string path = folder + "/threads.txt";
  std::ofstream(vantrel::platform::Utf8Path(path)) << "the old list";
  std::string first, second;
  File a = File::CreateBeside(path, first);
  File b = File::CreateBeside(path, second);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(first, second);  // two at once never share a name
  EXPECT_EQ(first.rfind(path, 0), 0u);
  ASSERT_EQ(vantrel::platform::WriteAll(a.descriptor(), "the new list"), 0);
  EXPECT_EQ(a.SyncData(), 0);
  EXPECT_EQ(a.Close(), 0);
  EXPECT_EQ(b.Close(), 0);
  EXPECT_EQ(Text(path), "the old list");
  EXPECT_EQ(vantrel::platform::MoveOver(first, path), 0);
  EXPECT_EQ(Text(path), "the new list");
  EXPECT_EQ(vantrel::platform::RemoveFile(second), 0);
  EXPECT_NE(vantrel::platform::RemoveFile(second), 0);
  EXPECT_EQ(vantrel::platform::MoveOver(folder + "/missing", path), ENOENT);
  EXPECT_EQ(Text(path), "the new list");
}

TEST_F(PlatformFiles, ALinkIsNotFollowedWhereThePlatformHasLinks) {
  const std::string target = folder + "/target";
  const std::string link = folder + "/link";
  std::ofstream(vantrel::platform::Utf8Path(target)) << "elsewhere";
  std::error_code error;
  std::filesystem::create_symlink(vantrel::platform::Utf8Path(target), vantrel::platform::Utf8Path(link), error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  EXPECT_FALSE(File::Open(link, File::Mode::kAppend).ok());
  EXPECT_FALSE(File::Open(link, File::Mode::kRead).ok());
  File picked = File::Open(link, File::Mode::kPicked);  // a file the user picked may be reached through a link
  ASSERT_TRUE(picked.ok());
  std::string text;
  EXPECT_EQ(picked.ReadAll(text), 0);
  EXPECT_EQ(text, "elsewhere");
}

// A path the program did not make itself may hold bytes that are no UTF-8:
// they name no file, and nothing throws.
TEST(PlatformPaths, BytesThatAreNoUtf8NameNothingAndNeverThrow) {
  std::error_code error;
  EXPECT_NO_THROW(EXPECT_FALSE(std::filesystem::exists(vantrel::platform::Utf8Path("vantrel-\xFF\xFE-\xC3"), error)));
}

TEST(PlatformTime, LocalTimeIsTheCalendarOfTheInstant) {
  const std::time_t now = std::time(nullptr);
  const std::tm local = vantrel::platform::LocalTime(now);
  std::tm again = local;
  EXPECT_EQ(std::mktime(&again), now);  // the local calendar's way back gives the same instant
  EXPECT_GE(local.tm_year, 126);
}

// Every file the program keeps is written through one loop: short writes and
// interrupted calls go on; a call that takes nothing, or fails, stops it.
TEST(WriteAll, GoesOnAfterShortAndInterruptedWritesAndStopsOnNone) {
  struct Case {
    const char* name;
    std::vector<long> answers;  // what each call returns: > 0 takes that many bytes (at most what is left)
    int errnoOfFailure;         // errno with a -1 answer
    int expected;
    std::size_t written;
  } const cases[] = {
      {"whole at once", {100}, 0, 0, 10},
      {"three at a time", {3, 3, 3, 3}, 0, 0, 10},
      {"interrupted, then whole", {-1, 100}, EINTR, 0, 10},
      {"half, then nothing: a full disk", {5, 0}, 0, ENOSPC, 5},
      {"half, then refused", {5, -1}, EACCES, EACCES, 5},
  };
  for (const Case& c : cases) {
    std::size_t call = 0;
    std::string got;
    const vantrel::platform::FileWriter writer = [&](int, const char* data, std::size_t size) -> long {
      const long answer = c.answers.at(call++);
      if (answer < 0) {
        errno = c.errnoOfFailure;
        return -1;
      }
      const std::size_t n = std::min(size, static_cast<std::size_t>(answer));
      got.append(data, n);
      return static_cast<long>(n);
    };
    EXPECT_EQ(vantrel::platform::WriteAll(-1, "0123456789", writer), c.expected) << c.name;
    EXPECT_EQ(got, std::string("0123456789").substr(0, c.written)) << c.name;
  }
}

}  // namespace
