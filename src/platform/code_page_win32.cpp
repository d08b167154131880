// Code page 936 through the system's tables. MultiByteToWideChar and
// WideCharToMultiByte hold the same table as ICU's "windows-936-2000", but
// treat what falls outside it differently, so the text is cut where they
// would differ: byte 0xFF and lead bytes without a trail byte on the way in;
// best-fit replacements, characters beyond the basic plane and the
// default-ignorable characters on the way out.
#include "platform/code_page.h"

#include <windows.h>

#include <climits>

namespace vantrel::platform {
namespace {

constexpr UINT kCp936 = 936;

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// Appends the UTF-16 of bytes that are ASCII, 0x80 and lead-trail pairs only.
void AppendWellFormed(std::u16string& out, std::string_view bytes) {
  if (bytes.empty()) return;
  const int n = static_cast<int>(bytes.size());
  const int need = MultiByteToWideChar(kCp936, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
  if (need <= 0) {
    out.append(bytes.size(), u'\uFFFD');
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + static_cast<std::size_t>(need));
  const int got = MultiByteToWideChar(kCp936, MB_ERR_INVALID_CHARS, bytes.data(), n,
                                      reinterpret_cast<wchar_t*>(out.data() + start), need);
  out.resize(start + static_cast<std::size_t>(got > 0 ? got : 0));
}

// Characters that ICU drops when a code page lacks them (Unicode's
// Default_Ignorable_Code_Point), as "windows-936-2000" does.
bool IsDroppedWhenUnheld(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || (c >= 0x17B4 && c <= 0x17B5) ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// Converts without best-fit replacements; false when the system put its
// default character for something the code page lacks.
bool FromUtf16(std::u16string_view text, std::string& out) {
  out.clear();
  if (text.empty()) return true;
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int n = static_cast<int>(text.size());
  BOOL usedDefault = FALSE;
  const int need = WideCharToMultiByte(kCp936, WC_NO_BEST_FIT_CHARS, wide, n, nullptr, 0, "?", &usedDefault);
  if (need <= 0) return false;
  out.resize(static_cast<std::size_t>(need));
  usedDefault = FALSE;
  const int got = WideCharToMultiByte(kCp936, WC_NO_BEST_FIT_CHARS, wide, n, out.data(), need, "?", &usedDefault);
  out.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return got > 0 && !usedDefault;
}

// Calls f(code point, its code units) for each character; an unpaired
// surrogate is a character of its own.
template <typename F>
void ForEachCharacter(std::u16string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      f(c, text.substr(i, 2));
      i += 2;
    } else {
      f(static_cast<char32_t>(u), text.substr(i, 1));
      ++i;
    }
  }
}

}  // namespace

std::u16string Cp936ToUtf16(std::string_view bytes) {
  if (bytes.size() > INT_MAX) return {};
  std::u16string out;
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] <= 0x80) {
      ++i;
    } else if (IsLead(p[i]) && i + 1 < n && IsTrail(p[i + 1])) {
      i += 2;
    } else {
      AppendWellFormed(out, bytes.substr(run, i - run));
      out.push_back(p[i] == 0xFF ? u'\uF8F5' : u'\uFFFD');
      run = ++i;
    }
  }
  AppendWellFormed(out, bytes.substr(run));
  return out;
}

std::string Utf16ToCp936(std::u16string_view text, Unheld unheld) {
  if (text.size() > INT_MAX / 2) return {};
  std::string out;
  if (unheld == Unheld::kQuestionMark && FromUtf16(text, out)) return out;
  out.clear();
  out.reserve(text.size() * 2);
  std::string bytes;
  ForEachCharacter(text, [&](char32_t c, std::u16string_view units) {
    if (FromUtf16(units, bytes)) {
      out += bytes;
    } else if (IsDroppedWhenUnheld(c)) {
      // dropped, as ICU drops it
    } else if (unheld == Unheld::kDecimalReference) {
      out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    } else {
      out += '?';
    }
  });
  return out;
}

bool Cp936Holds(std::u16string_view text) {
  if (text.size() > INT_MAX / 2) return false;
  std::string bytes;
  if (FromUtf16(text, bytes)) return true;
  bool holds = true;
  ForEachCharacter(text, [&](char32_t c, std::u16string_view units) {
    if (holds && !FromUtf16(units, bytes) && !IsDroppedWhenUnheld(c)) holds = false;
  });
  return holds;
}

}  // namespace vantrel::platform
