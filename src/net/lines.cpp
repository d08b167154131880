#include "net/lines.h"

#include <cstring>

namespace vantrel::net {
namespace {

// Calls f(begin, end) for each line of the text while f returns true. A
// "\r\n" anywhere ends a line: in UTF-8 neither byte occurs inside a character.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  const std::size_t n = text.size();
  std::size_t lineStart = 0;
  std::size_t i = 0;
  while (i < n) {
    const void* found = std::memchr(text.data() + i, '\r', n - i);
    if (found == nullptr) break;
    i = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    if (i + 1 < n && text[i + 1] == '\n') {
      if (!f(lineStart, i)) return;
      i += 2;
      lineStart = i;
    } else {
      ++i;
    }
  }
  if (lineStart < n) f(lineStart, n);
}

}  // namespace

std::vector<std::string> LineList(std::string_view text) {
  std::vector<std::string> lines;
  ForEachLine(text, [&](std::size_t b, std::size_t e) {
    lines.emplace_back(text.substr(b, e - b));
    return true;
  });
  return lines;
}

void VisitLines(std::string_view text, const std::function<bool(std::string_view)>& visit) {
  ForEachLine(text, [&](std::size_t b, std::size_t e) { return visit(text.substr(b, e - b)); });
}

std::size_t LineCount(std::string_view text) {
  std::size_t count = 0;
  ForEachLine(text, [&](std::size_t, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

}  // namespace vantrel::net
