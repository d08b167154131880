// Files of the thread-address list, without a window.
#include "ui/files/list_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
      }
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir;
};

}  // namespace

TEST_F(ListFile, WritesWholeForTheOwnerOnlyAndReadsBackTheSameBytes) {
  const std::string path = dir + "/tz.txt";
  const std::string bytes = "http://a/1\r\nhttp://b/2\0tail\r\n"s;
  ASSERT_EQ(vantrel::ui::WriteListFile(path, "a much longer text that the next write must cut away"), "");
  ASSERT_EQ(vantrel::ui::WriteListFile(path, bytes), "");
  EXPECT_EQ(vantrel::ui::ReadListFile(path), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(vantrel::ui::WriteListFile(path, ""), "");
  EXPECT_EQ(vantrel::ui::ReadListFile(path), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"tz.txt"});  // nothing left beside it
}

TEST_F(ListFile, NeverWritesThroughASymbolicLink) {
  const std::string target = dir + "/elsewhere.txt";
  std::ofstream(target) << "keep me";
  const std::string link = dir + "/tz.txt";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(vantrel::ui::WriteListFile(link, "replaced"), "");
  EXPECT_EQ(vantrel::ui::ReadListFile(target), "keep me");
  EXPECT_EQ(vantrel::ui::ReadListFile(link), "replaced");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(ListFile, AFailedWriteLeavesTheOldFileAndSaysWhy) {
  const std::string path = dir + "/tz.txt";
  ASSERT_EQ(vantrel::ui::WriteListFile(path, "the old list"), "");
  // A disk that fills up half-way, and one that takes nothing at all.
  int calls = 0;
  const vantrel::ui::FileWriter halfThenFull = [&calls](int fd, const char* data, std::size_t size) -> long {
    if (++calls == 1) return static_cast<long>(::write(fd, data, size / 2));
    errno = ENOSPC;
    return -1;
  };
  const std::string said = vantrel::ui::WriteListFile(path, "a new list that does not fit", halfThenFull);
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  const vantrel::ui::FileWriter nothing = [](int, const char*, std::size_t) -> long { return 0; };
  EXPECT_NE(vantrel::ui::WriteListFile(path, "another", nothing), "");
  EXPECT_EQ(vantrel::ui::ReadListFile(path), "the old list");
  EXPECT_EQ(Entries(), std::vector<std::string>{"tz.txt"});
}

TEST_F(ListFile, MissingOrUnusableFolderOrFileGivesAReasonAndEmpty) {
  EXPECT_NE(vantrel::ui::WriteListFile(dir + "/no/such/folder/tz.txt", "x"), "");
  std::ofstream(dir + "/plain") << "a file where a folder should be";
  EXPECT_NE(vantrel::ui::WriteListFile(dir + "/plain/tz.txt", "x"), "");
  EXPECT_EQ(vantrel::ui::ReadListFile(dir + "/missing.txt"), "");
  EXPECT_EQ(vantrel::ui::ReadListFile(dir), "");  // a folder is no list
}
