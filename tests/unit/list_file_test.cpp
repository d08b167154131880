// Files of the thread-address list, without a window.
#include "bot/list_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

using namespace vantrel;
using namespace std::string_literals;

namespace {

class ListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrel-list-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

}  // namespace

TEST_F(ListFile, WritesWholeForTheOwnerOnlyAndReadsBackTheSameBytes) {
  const std::string path = dir + "/tz.txt";
  const std::string bytes = "http://a/1\r\nhttp://b/2\0tail\r\n"s;
  ASSERT_TRUE(bot::WriteListFile(path, "a much longer text that the next write must cut away"));
  ASSERT_TRUE(bot::WriteListFile(path, bytes));
  EXPECT_EQ(bot::ReadListFile(path), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(bot::WriteListFile(path, ""));
  EXPECT_EQ(bot::ReadListFile(path), "");
}

TEST_F(ListFile, NeverWritesThroughASymbolicLink) {
  const std::string target = dir + "/elsewhere.txt";
  std::ofstream(target) << "keep me";
  const std::string link = dir + "/tz.txt";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(bot::WriteListFile(link, "replaced"));
  EXPECT_EQ(bot::ReadListFile(target), "keep me");
}

TEST_F(ListFile, MissingFolderOrFileGivesFalseAndEmpty) {
  EXPECT_FALSE(bot::WriteListFile(dir + "/no/such/folder/tz.txt", "x"));
  EXPECT_EQ(bot::ReadListFile(dir + "/missing.txt"), "");
  EXPECT_EQ(bot::ReadListFile(dir), "");  // a folder is no list
}
