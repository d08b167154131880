// NormalizeString refuses a text with an unpaired surrogate; ICU keeps the
// surrogate and composes the rest, so the text is composed in the pieces
// between such surrogates.
#include "platform/compose.h"

#include <windows.h>

namespace vantrel::platform {
namespace {

bool IsLeadSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsTrailSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendComposed(std::u16string& out, std::u16string_view piece) {
  if (piece.empty()) return;
  const auto* in = reinterpret_cast<const wchar_t*>(piece.data());
  const int n = static_cast<int>(piece.size());
  int room = NormalizeString(NormalizationC, in, n, nullptr, 0);
  // The first answer is an estimate; a too-small buffer answers with a better one.
  for (int attempt = 0; room > 0 && attempt < 4; ++attempt) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(room));
    const int got = NormalizeString(NormalizationC, in, n, reinterpret_cast<wchar_t*>(out.data() + start), room);
    if (got > 0) {
      out.resize(start + static_cast<std::size_t>(got));
      return;
    }
    out.resize(start);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    room = -got;
  }
  out.append(piece);
}

}  // namespace

std::u16string ComposedNfc(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t piece = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (IsLeadSurrogate(u) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
      ++i;
    } else if (IsLeadSurrogate(u) || IsTrailSurrogate(u)) {
      AppendComposed(out, text.substr(piece, i - piece));
      out.push_back(u);
      piece = i + 1;
    }
  }
  AppendComposed(out, text.substr(piece));
  return out;
}

}  // namespace vantrel::platform
