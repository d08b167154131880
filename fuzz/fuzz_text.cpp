// Every text routine on arbitrary bytes: no crash, and the properties callers rely on.
#include "net/code_pages.h"
#include "net/lines.h"
#include "net/page_text.h"
#include "net/setting_value.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vantrel::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  // Split the input into a text and two markers at the first two 0x01 bytes.
  const auto a = in.find('\x01');
  const auto b = a == std::string::npos ? std::string::npos : in.find('\x01', a + 1);
  const std::string text = in.substr(0, a);
  const std::string left = a == std::string::npos ? "" : in.substr(a + 1, b - a - 1);
  const std::string right = b == std::string::npos ? "" : in.substr(b + 1);

  const std::string between = TextBetween(text, left, right);
  if (between.size() > text.size()) std::abort();
  if (!between.empty() && text.find(between) == std::string::npos) std::abort();

  // A decoded zero adds nothing; the code page text ends at a zero of the input's own.
  if (PercentDecode(TextFromBytes(in)).find('\0') != std::string::npos) std::abort();
  if (Utf8ToCp936(PercentDecode(in)).find('\0') != std::string::npos) std::abort();

  const std::string gbk = FormEncodeGbk(in);
  if (gbk.size() < in.size() || gbk.size() > 3 * in.size()) std::abort();
  for (char c : gbk) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '%';
    if (!ok) std::abort();
  }
  // Form-encoding then decoding gives the bytes back, whatever their charset.
  const std::string clean = TextFromBytes(in);
  if (PercentDecode(FormEncodeGbk(clean)) != clean) std::abort();
  if (PercentDecode(FormEncodeGbk(Cp936ToUtf8(clean))) != Cp936ToUtf8(clean)) std::abort();

  // A well-formed text is its own well-formed form, and reads back character by character.
  const std::string utf8 = WellFormedUtf8(in);
  if (WellFormedUtf8(utf8) != utf8) std::abort();
  std::string rewritten;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = Utf8At(utf8, i);
    if (c.length == 0) std::abort();
    AppendUtf8(rewritten, c.code);
    i += c.length;
  }
  if (rewritten != utf8) std::abort();
  for (std::size_t i = in.find('<'); i != std::string::npos; i = in.find('<', i + 1)) {
    const std::size_t end = TagEnd(in, i);
    if (end != std::string::npos && (end <= i || in[end - 1] != '>')) std::abort();
    (void)OpensTag(in, i);
  }

  std::size_t total = 0;
  for (const auto& line : LineList(in)) total += line.size() + 2;
  if (LineCount(in) != LineList(in).size()) std::abort();
  if (total < in.size()) std::abort();
  (void)IntValue(in);
  return 0;
}
