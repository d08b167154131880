// Every text routine on arbitrary bytes: no crash, and the properties callers rely on.
#include "net/text.h"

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

  const std::string decoded = PercentDecodeUtf8(in);
  if (decoded.find('\0') != std::string::npos) std::abort();

  const std::string gbk = FormEncodeGbk(in);
  if (gbk.size() < in.size() || gbk.size() > 3 * in.size()) std::abort();
  for (char c : gbk) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '%';
    if (!ok) std::abort();
  }
  // Form-encoding then decoding gives the UTF-8 text back in code page 936.
  const std::string clean = TextFromBytes(in);
  const std::string utf8 = FormEncodeUtf8(clean);
  if (PercentDecodeUtf8(utf8) != Utf8ToCp936(Cp936ToUtf8(clean))) std::abort();

  std::size_t total = 0;
  for (const auto& line : LineList(in)) total += line.size() + 2;
  if (LineCount(in) != LineList(in).size()) std::abort();
  if (total < in.size()) std::abort();
  (void)IntValue(in);
  (void)FindText(in, left, static_cast<int>(size % 7));
  return 0;
}
