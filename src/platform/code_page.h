#pragma once

// Code page 936 (GBK), the operating system's part of it: on Windows the
// system's own tables (MultiByteToWideChar, WideCharToMultiByte), elsewhere
// ICU's converter "windows-936-2000", which holds the same table. Both give
// the same code units and bytes for the same input, invalid input included.

#include <string>
#include <string_view>

namespace vantrel::platform {

// The UTF-16 text of code page 936 bytes, every byte read, zero bytes too.
// A lead byte (0x81..0xFE) and the byte after it form one character when that
// byte is a trail byte (0x40..0x7E or 0x80..0xFE; ASCII letters among them),
// and every such pair is assigned. A lead byte without a trail byte becomes
// U+FFFD and the byte after it is read anew. 0x80 is U+20AC, 0xFF is U+F8F5.
std::u16string Cp936ToUtf16(std::string_view bytes);

// What a character that code page 936 lacks becomes.
enum class Unheld {
  kQuestionMark,      // "?"
  kDecimalReference,  // "&#N;", N the code point in decimal (a surrogate pair is one)
};

// The code page 936 bytes of a UTF-16 text, without best-fit replacements.
// A default-ignorable character the code page lacks (U+FEFF, U+200B, U+00AD,
// variation selectors, tags...) is dropped; an unpaired surrogate is a
// character of its own that the code page lacks.
std::string Utf16ToCp936(std::u16string_view text, Unheld unheld = Unheld::kQuestionMark);

// True when Utf16ToCp936 replaces nothing in the text (dropped characters count as held).
bool Cp936Holds(std::u16string_view text);

}  // namespace vantrel::platform
