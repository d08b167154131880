#pragma once

// A kept reply record's file in a folder of its own, made for each test.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

std::tm Day(int year, int month, int day, int hour = 12) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return t;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    const std::filesystem::path made =
        std::filesystem::temp_directory_path() / ("vantrel-record-" + std::to_string(random()));
    ASSERT_TRUE(std::filesystem::create_directory(made));
    folder = made.generic_string();
    path = folder + "/reply-record.tsv";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder, path;
};

}  // namespace
