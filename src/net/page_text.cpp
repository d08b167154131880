#include "net/page_text.h"

#include <cstring>

namespace vantrel::net {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsLead(unsigned char c) { return c >= 0x80; }

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The byte length a lead byte announces and the range its first continuation
// byte must fall in; 0 for a byte that starts no sequence.
struct Lead {
  std::size_t length = 0;
  char32_t bits = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};

Lead LeadOf(unsigned char b0) {
  if (b0 >= 0xC2 && b0 <= 0xDF) return {2, static_cast<char32_t>(b0 & 0x1F)};
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    return {3, static_cast<char32_t>(b0 & 0x0F), static_cast<unsigned char>(b0 == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(b0 == 0xED ? 0x9F : 0xBF)};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    return {4, static_cast<char32_t>(b0 & 0x07), static_cast<unsigned char>(b0 == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(b0 == 0xF4 ? 0x8F : 0xBF)};
  }
  return {};
}

// Where `what` first occurs at or after `from`, or npos. A match never starts
// inside a two-byte character: counted from `from`, a byte of 0x80 or more
// and the byte after it form one character.
std::size_t FindText(std::string_view text, std::string_view what, std::size_t from) {
  const std::size_t n = text.size();
  const std::size_t m = what.size();
  std::size_t i = from;
  if (m == 0 || i >= n || m > n - i) return std::string_view::npos;
  const char first = what[0];
  while (i + m <= n) {
    if (text[i] == first && std::memcmp(text.data() + i, what.data(), m) == 0) return i;
    i += IsLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
  }
  return std::string_view::npos;
}

int HexValue(unsigned char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  const char* hit = std::strchr(kHexDigits, c);
  // A byte that is not a hex digit counts as -2 (the text's rule for stray "%").
  return (c != 0 && hit != nullptr) ? static_cast<int>(hit - kHexDigits) : -2;
}

}  // namespace

Utf8Char Utf8At(std::string_view text, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char b0 = p[at];
  if (b0 < 0x80) return {b0, 1};
  const Lead lead = LeadOf(b0);
  if (lead.length == 0 || lead.length > text.size() - at) return {};
  char32_t code = lead.bits;
  for (std::size_t k = 1; k < lead.length; ++k) {
    const unsigned char b = p[at + k];
    if (b < (k == 1 ? lead.low : 0x80) || b > (k == 1 ? lead.high : 0xBF)) return {};
    code = (code << 6) | (b & 0x3F);
  }
  return {code, lead.length};
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

std::string WellFormedUtf8(std::string_view bytes) {
  const std::string text = TextFromBytes(bytes);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = Utf8At(text, i);
    if (c.length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(text, i, c.length);
    i += c.length;
  }
  return out;
}

std::string TextFromBytes(std::string_view bytes) {
  const void* zero = std::memchr(bytes.data(), 0, bytes.size());
  if (zero == nullptr) return std::string(bytes);
  return std::string(bytes.data(), static_cast<const char*>(zero) - bytes.data());
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right) {
  const std::size_t p = FindText(text, left, 0);
  if (p == std::string_view::npos) return {};
  const std::size_t s = p + left.size();
  const std::size_t q = FindText(text, right, s);
  if (q == std::string_view::npos) return {};
  return std::string(text.substr(s, q - s));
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

bool OpensTag(std::string_view page, std::size_t at) {
  if (at + 1 >= page.size() || page[at] != '<') return false;
  const char next = page[at + 1];
  return IsAsciiLetter(next) || next == '/' || next == '!';
}

std::size_t TagEnd(std::string_view page, std::size_t at) {
  const std::size_t close = page.find('>', at);
  return close == std::string_view::npos ? close : close + 1;
}

}  // namespace vantrel::net
