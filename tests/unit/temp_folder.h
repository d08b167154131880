#pragma once

// A folder of its own for each test, in the system's folder for temporary
// files; removed with what is in it after the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    const std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("vantrel-test-" + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(made));
    folder = made.generic_string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::string folder;  // with "/" between its parts, on every system
};

}  // namespace
