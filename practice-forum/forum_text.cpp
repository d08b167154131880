/*
 * Converts text between UTF-8 and GBK through ICU, parses urlencoded forms, escapes HTML and makes
 * short hashes. The functions share no state. Form lookup splits the raw text first and decodes
 * the matching value afterwards, so an encoded %26 or %3D inside a value cannot act as a
 * separator.
 */
#include "forum_text.h"

#include <unicode/ucnv.h>

#include <cstdio>

namespace vantrel::practice::text {
namespace {

constexpr const char* kGbkConverter = "windows-936-2000";

// Empty input and a failed conversion both give an empty string, so callers cannot tell them apart
// by the result.
std::string Convert(const char* to, const char* from, std::string_view in) {
  if (in.empty()) return {};
  const auto length = static_cast<int32_t>(in.size());
  UErrorCode err = U_ZERO_ERROR;
  // With no target buffer ICU only measures: it returns the byte count needed and reports an
  // overflow, which is the expected outcome here.
  const int32_t need = ucnv_convert(to, from, nullptr, 0, in.data(), length, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return {};
  std::string out(static_cast<size_t>(need), '\0');
  // ICU calls do nothing when handed a failure code, so the overflow from measuring must be
  // cleared first.
  err = U_ZERO_ERROR;
  ucnv_convert(to, from, out.data(), need, in.data(), length, &err);
  if (U_FAILURE(err)) return {};
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const char* CharsetName(Charset c) { return c == Charset::Gbk ? "gbk" : "utf-8"; }

std::string FromUtf8(std::string_view utf8, Charset to) {
  if (to == Charset::Utf8) return std::string(utf8);
  return Convert(kGbkConverter, "UTF-8", utf8);
}

std::string ToUtf8(std::string_view bytes, Charset from) {
  if (from == Charset::Utf8) return std::string(bytes);
  return Convert("UTF-8", kGbkConverter, bytes);
}

// A % without two hex digits after it stays as it is: "%41+%4" becomes "A %4".
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Names and values stay encoded; empty pieces are dropped, so "a=1&&b" gives (a, 1) and (b,
// empty).
std::vector<std::pair<std::string, std::string>> SplitForm(std::string_view s) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!s.empty()) {
    const size_t amp = s.find('&');
    const std::string_view piece = s.substr(0, amp);
    if (!piece.empty()) {
      const size_t eq = piece.find('=');
      if (eq == std::string_view::npos) {
        pairs.emplace_back(std::string(piece), std::string());
      } else {
        pairs.emplace_back(std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1)));
      }
    }
    if (amp == std::string_view::npos) break;
    s.remove_prefix(amp + 1);
  }
  return pairs;
}

// The first match wins, and the key is compared with the name still encoded. Pass found to tell an
// empty value from a missing key.
std::string FormValue(std::string_view form, std::string_view key, bool* found) {
  for (const auto& [k, v] : SplitForm(form)) {
    if (k == key) {
      if (found) *found = true;
      return PercentDecode(v);
    }
  }
  if (found) *found = false;
  return {};
}

std::string HtmlEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

uint32_t Fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (const char c : s) {
    // Without the cast, a signed char from 0x80 up would sign-extend and flip the upper 24 bits
    // too.
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::string Hex8(uint32_t v) {
  // Eight digits plus the terminator; 255 gives "000000ff".
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", v);
  return buf;
}

}  // namespace vantrel::practice::text
