#pragma once

#include <string_view>

namespace vantrel::platform {

// A line for whoever reads the program's diagnostics (its standard error),
// beside what the window shows: "vantrel: " and the line, written in one piece
// so that lines from several threads never mix.
void Diagnose(std::string_view line);

}  // namespace vantrel::platform
