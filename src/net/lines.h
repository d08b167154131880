#pragma once

// Line lists of the program's own text (UTF-8, and ASCII addresses): the
// text cut at each "\r\n"; a trailing separator adds no empty line and an
// empty text has no lines. A bare "\r" or "\n" stays inside its line.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::net {

std::vector<std::string> LineList(std::string_view text);
// Calls visit with each line LineList would give, as a view into `text`,
// until visit returns false.
void VisitLines(std::string_view text, const std::function<bool(std::string_view)>& visit);
// The number of lines LineList would give, without building them.
std::size_t LineCount(std::string_view text);

}  // namespace vantrel::net
