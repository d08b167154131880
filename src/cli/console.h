#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vantrel::cli {

// What the console program prints: UTF-8 lines, on stdout (errors on
// stderr), each line written whole and at once so that a log file that
// collects both reads in order.
class Console {
 public:
  explicit Console(bool quiet) : quiet_(quiet) {}
  bool quiet() const { return quiet_; }

  void Line(std::string_view line) const;     // left out with --quiet
  void Error(std::string_view line) const;    // always, on stderr
  void Summary(std::string_view line) const;  // always

  static std::string Clock(const std::tm& local);  // "09:05:07"

 private:
  bool quiet_;
};

}  // namespace vantrel::cli
