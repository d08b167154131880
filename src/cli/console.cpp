#include "cli/console.h"

#include <cstdio>

namespace vantrel::cli {

namespace {

void Write(std::FILE* stream, std::string_view line) {
  std::string whole(line);
  whole.push_back('\n');
  std::fwrite(whole.data(), 1, whole.size(), stream);
  std::fflush(stream);
}

}  // namespace

void Console::Line(std::string_view line) const {
  if (!quiet_) Write(stdout, line);
}

void Console::Error(std::string_view line) const { Write(stderr, "vantrel-cli: " + std::string(line)); }

void Console::Summary(std::string_view line) const { Write(stdout, line); }

std::string Console::Clock(const std::tm& local) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace vantrel::cli
