#pragma once

// Text routines of the web toolkit. The forum's pages are code page 936
// (GBK) text where these routines search and cut them; positions are 1-based
// byte positions. The program's own text is UTF-8.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::net {

// Position of the first occurrence of `what` in `text` at or after `start`
// (1-based), or -1. A match never starts inside a two-byte character: counted
// from `start`, a byte of 0x80 or more and the byte after it form one character.
int FindText(std::string_view text, std::string_view what, int start = 1);

// The bytes up to the first zero byte, or all of them when there is none.
std::string TextFromBytes(std::string_view bytes);

// Line lists of the program's own text (UTF-8, and ASCII addresses): the
// text cut at each "\r\n"; a trailing separator adds no empty line and an
// empty text has no lines. A bare "\r" or "\n" stays inside its line.
std::vector<std::string> LineList(std::string_view text);
// Calls visit with each line LineList would give, as a view into `text`,
// until visit returns false.
void VisitLines(std::string_view text, const std::function<bool(std::string_view)>& visit);
// The number of lines LineList would give, without building them.
std::size_t LineCount(std::string_view text);

// Integer value of a setting (UTF-8): full-width characters folded to their
// single-byte forms, leading blanks skipped, an optional sign and the digits
// up to the first other character; 0 without leading digits. Saturates at the
// limits of a 32-bit integer.
int IntValue(std::string_view text);

// The text between the first `left` and the next `right` after it; empty when
// either is missing.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right);

// The longest start of `text` of at most `maxBytes` bytes that does not end
// inside a two-byte character.
std::string CutText(std::string_view text, std::size_t maxBytes);

// Undoes percent escapes: "%XX" becomes its byte; a decoded zero adds
// nothing, a stray "%" takes what follows as its digits.
std::string PercentDecode(std::string_view text);
// Undoes percent escapes, then converts the bytes from UTF-8 to code page 936.
std::string PercentDecodeUtf8(std::string_view text);
// The bytes as UTF-8, up to the first zero byte: each byte that starts no
// well-formed UTF-8 sequence becomes U+FFFD.
std::string WellFormedUtf8(std::string_view bytes);

// Form-encodes a text byte by byte: ASCII letters and digits stay, every
// other byte becomes "%XX" with upper-case hex digits.
std::string FormEncodeGbk(std::string_view text);
// Converts a code page 936 text to UTF-8, then form-encodes it like FormEncodeGbk.
std::string FormEncodeUtf8(std::string_view text);

// Code page conversions. Bytes that the source cannot decode become U+FFFD
// (one per invalid byte for UTF-8); characters that code page 936 cannot hold
// become "?".
std::string Cp936ToUtf8(std::string_view text);
std::string Utf8ToCp936(std::string_view utf8);

// A UTF-8 text as a browser's form sends it to a page in code page 936: the
// code page 936 bytes of each character it has, and "&#N;" (N the code point
// in decimal) for each character it lacks. Composed first, as Utf8ToCp936.
std::string Utf8ToCp936Form(std::string_view utf8);
// True when code page 936 holds every character of the (composed) text.
bool FitsCp936(std::string_view utf8);
// The UTF-8 text composed (NFC), each byte that is no UTF-8 made U+FFFD.
std::string ComposedUtf8(std::string_view utf8);

// Code page 936 form of a text written in the source as UTF-8: the system's
// own captions, statuses and phrases.
inline std::string Cp(std::string_view utf8) { return Utf8ToCp936(utf8); }

// The files users hold (an imported or kept thread list, the kept reply
// texts) and the built-in reply texts are code page 936 bytes; a text that
// holds a character code page 936 lacks is kept as UTF-8 behind a byte-order
// mark instead. The program reads and writes them through these two alone.
// The file's text, up to its first zero byte, in UTF-8: after a UTF-8
// byte-order mark as UTF-8, else as code page 936.
std::string TextOfFile(std::string_view bytes);
// The bytes a file holds for a UTF-8 text: code page 936 when it reads back
// as the very text, else the byte-order mark and the UTF-8.
std::string FileBytesOf(std::string_view utf8);
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace vantrel::net
