#include "net/file_text.h"

#include "net/code_pages.h"
#include "net/page_text.h"

namespace vantrel::net {
namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
}  // namespace

std::string TextOfFile(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) return WellFormedUtf8(bytes.substr(kUtf8Mark.size()));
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
