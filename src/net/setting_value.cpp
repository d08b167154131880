#include "net/setting_value.h"

#include "net/page_text.h"

#include <climits>
#include <string>

namespace vantrel::net {
namespace {

// The text with its full-width forms folded (U+FF01..U+FF5E are "!".."~",
// U+3000 is the ideographic blank), every other byte kept as it is.
std::string FoldedFullWidth(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = Utf8At(text, i);
    if (c.code >= 0xFF01 && c.code <= 0xFF5E) {
      folded.push_back(static_cast<char>(c.code - 0xFEE0));
    } else if (c.code == 0x3000) {
      folded.push_back(' ');
    } else {
      folded.push_back(text[i++]);
      continue;
    }
    i += c.length;
  }
  return folded;
}

}  // namespace

int IntValue(std::string_view text) {
  const std::string folded = FoldedFullWidth(text);
  std::size_t i = 0;
  while (i < folded.size() && (folded[i] == ' ' || (folded[i] >= '\t' && folded[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < folded.size() && (folded[i] == '+' || folded[i] == '-')) {
    negative = folded[i] == '-';
    ++i;
  }
  long long value = 0;
  while (i < folded.size() && folded[i] >= '0' && folded[i] <= '9') {
    value = value * 10 + (folded[i] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    ++i;
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return static_cast<int>(value);
}

}  // namespace vantrel::net
