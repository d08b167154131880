#pragma once

// Code page 936 (GBK), where the forum's pages and the files users hold use
// it, and the form encoding of the forum's requests. The program's own text
// is UTF-8.

#include <string>
#include <string_view>

namespace vantrel::net {

// Code page conversions. Bytes that the source cannot decode become U+FFFD
// (one per invalid byte for UTF-8); characters that code page 936 cannot hold
// become "?". Code page 936 is written of the text composed (NFC).
std::string Cp936ToUtf8(std::string_view text);
std::string Utf8ToCp936(std::string_view utf8);

// A UTF-8 text as a browser's form sends it to a page in code page 936: the
// code page 936 bytes of each character it has, and "&#N;" (N the code point
// in decimal) for each character it lacks. Composed first, as Utf8ToCp936.
std::string Utf8ToCp936Form(std::string_view utf8);
// The UTF-8 text composed (NFC), each byte that is no UTF-8 made U+FFFD.
std::string ComposedUtf8(std::string_view utf8);

// Form-encodes a text byte by byte, whatever its charset: ASCII letters and
// digits stay, every other byte becomes "%XX" with upper-case hex digits.
std::string FormEncodeGbk(std::string_view text);

}  // namespace vantrel::net
