#include "net/code_pages.h"

#include "net/page_text.h"
#include "platform/code_page.h"
#include "platform/compose.h"

namespace vantrel::net {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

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
  for (std::size_t i = 0; i < in.size();) {
    const Utf8Char c = Utf8At(in, i);
    if (c.length == 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    if (c.code >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c.code - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c.code - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c.code));
    }
    i += c.length;
  }
}

// UTF-16 to UTF-8; a surrogate without its pair becomes U+FFFD.
std::string EncodeUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t code = s[i];
    const bool lead = code >= 0xD800 && code <= 0xDBFF;
    if (lead && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::u16string ComposedUtf16(std::string_view utf8) {
  std::u16string wide;
  DecodeUtf8(utf8, wide);
  return platform::ComposedNfc(wide);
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

}  // namespace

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

}  // namespace vantrel::net
