#include "net/text.h"

#include "platform/code_page.h"
#include "platform/compose.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vantrel::net {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsLead(unsigned char c) { return c >= 0x80; }

bool AllAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// UTF-8 to UTF-16 the way the platform decoder does it: each byte that does
// not start a well-formed sequence becomes one U+FFFD.
void DecodeUtf8(std::string_view in, std::u16string& out) {
  out.clear();
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b0 = p[i];
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
      cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      cp = b0 & 0x0F;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      cp = b0 & 0x07;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    }
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char b = p[i + static_cast<std::size_t>(k)];
      const unsigned char klo = k == 1 ? lo : 0x80;
      const unsigned char khi = k == 1 ? hi : 0xBF;
      if (b < klo || b > khi) {
        ok = false;
      } else {
        cp = (cp << 6) | (b & 0x3F);
      }
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += static_cast<std::size_t>(len);
  }
}

std::u16string ComposedUtf16(std::string_view utf8) {
  std::u16string wide;
  DecodeUtf8(utf8, wide);
  return platform::ComposedNfc(wide);
}

std::string EncodeUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    const bool lead = cp >= 0xD800 && cp <= 0xDBFF;
    if (lead && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool IsKept(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Appends the bytes form-encoded. The output is sized once and written
// through a pointer: a reply or a page goes through here whole.
void AppendEscaped(std::string& out, std::string_view bytes) {
  std::size_t escaped = 0;
  for (unsigned char c : bytes) escaped += IsKept(c) ? 0 : 1;
  const std::size_t start = out.size();
  out.resize(start + bytes.size() + 2 * escaped);
  char* p = out.data() + start;
  for (unsigned char c : bytes) {
    if (IsKept(c)) {
      *p++ = static_cast<char>(c);
    } else {
      p[0] = '%';
      p[1] = kHexDigits[c >> 4];
      p[2] = kHexDigits[c & 0x0F];
      p += 3;
    }
  }
}

int HexValue(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  const char* hit = std::strchr(kHexDigits, c);
  // A byte that is not a hex digit counts as -2 (the text's rule for stray "%").
  return (c != 0 && hit != nullptr) ? static_cast<int>(hit - kHexDigits) : -2;
}

}  // namespace

int FindText(std::string_view text, std::string_view what, int start) {
  if (start < 1) start = 1;
  const std::size_t n = text.size();
  const std::size_t m = what.size();
  std::size_t i = static_cast<std::size_t>(start - 1);
  if (m == 0 || i >= n || m > n - i) return -1;
  const char first = what[0];
  while (i + m <= n) {
    if (text[i] == first && std::memcmp(text.data() + i, what.data(), m) == 0) {
      return static_cast<int>(i + 1);
    }
    i += IsLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return -1;
}

std::string TextFromBytes(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  if (zero == nullptr) return std::string(bytes);
  return std::string(bytes.data(), static_cast<const char*>(zero) - bytes.data());
}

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

int IntValue(std::string_view text) {
  // Fold full-width forms (U+FF01..U+FF5E are "!".."~", U+3000 is the
  // ideographic blank), keeping every other character as it is.
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (i + 2 < text.size() && (c == 0xEF || c == 0xE3)) {
      const auto b1 = static_cast<unsigned char>(text[i + 1]);
      const auto b2 = static_cast<unsigned char>(text[i + 2]);
      const unsigned code = ((c & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
      if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
        if (code >= 0xFF01 && code <= 0xFF5E) {
          folded.push_back(static_cast<char>(code - 0xFEE0));
          i += 2;
          continue;
        }
        if (code == 0x3000) {
          folded.push_back(' ');
          i += 2;
          continue;
        }
      }
    }
    folded.push_back(static_cast<char>(c));
  }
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

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right) {
  const int p = FindText(text, left, 1);
  if (p < 0) return {};
  const int s = p + static_cast<int>(left.size());
  const int q = FindText(text, right, s);
  if (q < 0) return {};
  return std::string(text.substr(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(q - s)));
}

std::string PercentDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '%') {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    const int hi = i + 1 < n ? HexValue(static_cast<unsigned char>(text[i + 1])) : 0;
    const int lo = i + 2 < n ? HexValue(static_cast<unsigned char>(text[i + 2])) : 0;
    const auto value = static_cast<unsigned char>((16 * hi + lo) & 0xFF);
    if (value != 0) bytes.push_back(static_cast<char>(value));
    i += 2;
  }
  return bytes;
}

std::string PercentDecodeUtf8(std::string_view text) { return Utf8ToCp936(PercentDecode(text)); }

std::string WellFormedUtf8(std::string_view bytes) {
  const std::string text = TextFromBytes(bytes);
  if (AllAscii(text)) return text;
  std::u16string wide;
  DecodeUtf8(text, wide);
  return EncodeUtf8(wide);
}

std::string Utf8ToCp936(std::string_view utf8) {
  // ASCII is the same in both and already composed, and no UTF-8 sequence
  // holds an ASCII byte: only the runs of other bytes need converting. A run
  // takes the ASCII character before it along, since a combining mark at its
  // start may join that character.
  if (AllAscii(utf8)) return TextFromBytes(utf8);
  std::string out;
  out.reserve(utf8.size());
  thread_local std::u16string wide;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t j = i;
    while (j < n && p[j] < 0x80) ++j;
    if (j == n) {
      out.append(utf8.substr(i));
      break;
    }
    std::size_t k = j;
    while (k < n && p[k] >= 0x80) ++k;
    const std::size_t from = j > i ? j - 1 : j;
    out.append(utf8.substr(i, from - i));
    DecodeUtf8(utf8.substr(from, k - from), wide);
    out += platform::Utf16ToCp936(platform::ComposedNfc(wide));  // what 936 cannot hold becomes "?"
    i = k;
  }
  return TextFromBytes(out);
}

std::string Cp936ToUtf8(std::string_view text) {
  if (AllAscii(text)) return std::string(text);
  return EncodeUtf8(platform::Cp936ToUtf16(text));
}

std::string Utf8ToCp936Form(std::string_view utf8) {
  if (AllAscii(utf8)) return TextFromBytes(utf8);
  return platform::Utf16ToCp936(ComposedUtf16(TextFromBytes(utf8)), platform::Unheld::kDecimalReference);
}

bool FitsCp936(std::string_view utf8) {
  if (AllAscii(utf8)) return true;
  return platform::Cp936Holds(ComposedUtf16(utf8));
}

std::string ComposedUtf8(std::string_view utf8) {
  if (AllAscii(utf8)) return std::string(utf8);
  return EncodeUtf8(ComposedUtf16(utf8));
}

std::string FormEncodeGbk(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  AppendEscaped(out, text);
  return out;
}

std::string FormEncodeUtf8(std::string_view text) {
  const std::string utf8 = Cp936ToUtf8(text);
  std::string out;
  out.reserve(utf8.size() * 3);
  AppendEscaped(out, utf8);
  return out;
}

std::string CutText(std::string_view text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t width = static_cast<unsigned char>(text[end]) >= 0x80 && end + 1 < text.size() ? 2 : 1;
    if (end + width > maxBytes) break;
    end += width;
  }
  return std::string(text.substr(0, end));
}

std::string TextOfFile(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    std::u16string wide;
    DecodeUtf8(TextFromBytes(bytes.substr(kUtf8Mark.size())), wide);
    return EncodeUtf8(wide);
  }
  return Cp936ToUtf8(TextFromBytes(bytes));
}

std::string FileBytesOf(std::string_view utf8) {
  // Code page 936 only when it gives back the very text: a character it lacks,
  // one it drops (U+FEFF) or a form it composes keeps the file in UTF-8.
  const std::string text = TextFromBytes(utf8);
  std::string bytes = Utf8ToCp936(text);
  if (Cp936ToUtf8(bytes) == text) return bytes;
  return std::string(kUtf8Mark) + text;
}

}  // namespace vantrel::net
