#pragma once

// UTF-8 characters and the forum's page text: the one reader and writer of
// UTF-8 sequences, the searches and cuts made in a page, and the skipping of
// its tags. Positions are byte positions.

#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::net {

// One character of a UTF-8 text.
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;  // 0 when the bytes there start no well-formed sequence
};
// The character at `at`: well formed only, so no overlong form, no surrogate
// and nothing beyond U+10FFFF.
Utf8Char Utf8At(std::string_view text, std::size_t at);
// The code point appended in UTF-8; a surrogate or one beyond U+10FFFF as U+FFFD.
void AppendUtf8(std::string& out, char32_t code);
// The bytes as UTF-8, up to the first zero byte: each byte that starts no
// well-formed UTF-8 sequence becomes U+FFFD.
std::string WellFormedUtf8(std::string_view bytes);

// The bytes up to the first zero byte, or all of them when there is none.
std::string TextFromBytes(std::string_view bytes);

// The text between the first `left` and the next `right` after it; empty when
// either is missing. The text may be code page 936: a marker never matches
// from the second byte of a two-byte character.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right);

// Undoes percent escapes: "%XX" becomes its byte; a decoded zero adds
// nothing, a stray "%" takes what follows as its digits.
std::string PercentDecode(std::string_view text);

// True when the "<" at `at` opens a tag: a letter, "/" or "!" follows it.
bool OpensTag(std::string_view page, std::size_t at);
// Just past the ">" that ends the tag opened at `at`; npos when none follows.
std::size_t TagEnd(std::string_view page, std::size_t at);

}  // namespace vantrel::net
