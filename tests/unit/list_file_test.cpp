// Files of the thread-address list, without a window.
#include "files/list_file.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace vantrel;
using namespace std::string_literals;

namespace {

class ListFile : public TempFolder {
 protected:
  // The base class must run first, because it sets the folder that dir copies.
  void SetUp() override {
    TempFolder::SetUp();
    dir = folder;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives names in no fixed order, so they are sorted to compare equal with
    // an expected list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir;
};

}  // namespace

TEST_F(ListFile, WritesWholeAndReadsBackTheSameBytes) {
  const std::string path = dir + "/tz.txt";
  const std::string bytes = "http://a/1\r\nhttp://b/2\0tail\r\n"s;
  ASSERT_EQ(vantrel::files::WriteListFile(path, "a much longer text that the next write must cut away"), "");
  ASSERT_EQ(vantrel::files::WriteListFile(path, bytes), "");
  EXPECT_EQ(vantrel::files::ReadListFile(path), bytes);
  ASSERT_EQ(vantrel::files::WriteListFile(path, ""), "");
  EXPECT_EQ(vantrel::files::ReadListFile(path), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"tz.txt"});  // nothing left beside it
}

TEST_F(ListFile, NeverWritesThroughASymbolicLink) {
  const std::string target = dir + "/elsewhere.txt";
  std::ofstream(target) << "keep me";
  const std::string link = dir + "/tz.txt";
  std::error_code error;
  std::filesystem::create_symlink(target, link, error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  EXPECT_EQ(vantrel::files::WriteListFile(link, "replaced"), "");
  EXPECT_EQ(vantrel::files::ReadListFile(target), "keep me");
  EXPECT_EQ(vantrel::files::ReadListFile(link), "replaced");
  EXPECT_EQ(std::filesystem::symlink_status(link).type(), std::filesystem::file_type::regular);
}

TEST_F(ListFile, AFailedWriteLeavesTheOldFileAndSaysWhy) {
  const std::string path = dir + "/tz.txt";
  ASSERT_EQ(vantrel::files::WriteListFile(path, "the old list"), "");
  // A disk that fills up half-way, and one that takes nothing at all.
  int calls = 0;
  const vantrel::files::FileWriter halfThenFull = [&calls](int fd, const char* data, std::size_t size) -> long {
    if (++calls == 1) return vantrel::platform::WriteAll(fd, {data, size / 2}) == 0 ? static_cast<long>(size / 2) : -1;
    errno = ENOSPC;
    return -1;
  };
  const std::string said = vantrel::files::WriteListFile(path, "a new list that does not fit", halfThenFull);
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
  const vantrel::files::FileWriter nothing = [](int, const char*, std::size_t) -> long { return 0; };
  EXPECT_NE(vantrel::files::WriteListFile(path, "another", nothing), "");
  EXPECT_EQ(vantrel::files::ReadListFile(path), "the old list");
  EXPECT_EQ(Entries(), std::vector<std::string>{"tz.txt"});
}

TEST_F(ListFile, MissingOrUnusableFolderOrFileGivesAReasonAndEmpty) {
  EXPECT_NE(vantrel::files::WriteListFile(dir + "/no/such/folder/tz.txt", "x"), "");
  std::ofstream(dir + "/plain") << "a file where a folder should be";
  EXPECT_NE(vantrel::files::WriteListFile(dir + "/plain/tz.txt", "x"), "");
  EXPECT_EQ(vantrel::files::ReadListFile(dir + "/missing.txt"), "");
  EXPECT_EQ(vantrel::files::ReadListFile(dir), "");  // a folder is no list
}
