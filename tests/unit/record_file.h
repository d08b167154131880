#pragma once

// A kept reply record's file in a folder of its own, made for each test.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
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

class RecordFile : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    path = folder + "/reply-record.tsv";
  }
  std::string path;
};

}  // namespace
