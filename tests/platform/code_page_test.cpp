// Code page 936 conversions of the platform layer. The same cases run on
// Linux (ICU) and on Windows (the system's tables, under Wine on the build
// machine): both must give the same code units and bytes.
#include "platform/code_page.h"

#include "hex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using vantrel::platform::Cp936Holds;
using vantrel::platform::Cp936ToUtf16;
using vantrel::platform::Unheld;
using vantrel::platform::Utf16ToCp936;

bool IsLead(int b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrail(int b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }

// Every byte sequence that is one character of code page 936: the single
// bytes 0x00..0x80 and 0xFF, and each lead byte with each trail byte.
std::vector<std::string> EveryCharacter() {
  std::vector<std::string> all;
  for (int b = 0; b <= 0xFF; ++b) {
    if (!IsLead(b)) all.emplace_back(1, static_cast<char>(b));
  }
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (IsTrail(trail)) all.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  return all;
}

struct DecodeCase {
  const char* what;
  std::string bytes;
  std::u16string utf16;
};

const std::vector<DecodeCase>& DecodeCases() {
  static const std::vector<DecodeCase> cases = {
      {"empty", "", u""},
      {"ASCII stays", "plain <b>text</b>\r\n", u"plain <b>text</b>\r\n"},
      {"GB2312 text", "\xC4\xE3\xBA\xC3 world \xA3\xA1", u"\u4F60\u597D world \uFF01"},
      {"0x80 alone is the euro sign", "\x80", u"\u20AC"},
      {"0xFF alone", "\xFF", u"\uF8F5"},
      {"the system's middle dot and dash", "\xA1\xA4\xA1\xAA", u"\u00B7\u2014"},
      {"user-defined areas are private use", "\xAA\xA1\xFE\xFE\xA1\x40", u"\uE000\uE4C5\uE4C6"},
      {"GBK extension below 0x80", "\x81\x40", u"\u4E02"},
      {"0x80 as a trail byte", "\xD6\x80", u"\u8B24"},
      // A trail byte may be an ASCII letter: the letter belongs to the character.
      {"trail byte A",
       "\xB0"
       "A",
       u"\u7646"},
      {"trail byte A, then letters",
       "\xB0"
       "ABC",
       u"\u7646BC"},
      {"trail byte a",
       "\x81"
       "a",
       u"\u4E64"},
      {"a stray lead takes the next lead as its trail", "\xD6\xD6\xD0", u"\u79CD\uFFFD"},
      // A lead byte without a trail byte is one U+FFFD; the byte after it is read anew.
      {"lead byte at the end", "ab\xD6", u"ab\uFFFD"},
      {"lead byte before a digit",
       "\xD6"
       "0",
       u"\uFFFD"
       u"0"},
      {"lead byte before 0x7F", "\xD6\x7F", u"\uFFFD\x7F"},
      {"lead byte before a line break", "\xD6\r\n", u"\uFFFD\r\n"},
      {"lead byte before a zero byte", std::string("\xD6\0x", 3), std::u16string(u"\uFFFD\0x", 3)},
      {"lead byte before 0xFF", "\xD6\xFF", u"\uFFFD\uF8F5"},
      {"four-byte GB18030 forms are not code page 936", "\x81\x30\x81\x30",
       u"\uFFFD"
       u"0\uFFFD"
       u"0"},
      {"0x80 is no lead byte", "\x80\xA1", u"\u20AC\uFFFD"},
      {"valid runs around invalid bytes",
       "a\xD6\xD0\xFF"
       "b\xD6",
       u"a\u4E2D\uF8F5"
       u"b\uFFFD"},
  };
  return cases;
}

TEST(CodePage936, DecodesAsTheSystemTable) {
  for (const auto& c : DecodeCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hex(Cp936ToUtf16(c.bytes)), Hex(c.utf16)) << "bytes " << Hex(c.bytes);
  }
}

// Invalid bytes inside long valid runs: the run on either side is kept whole.
TEST(CodePage936, DecodesLongTextsWithInvalidBytesBetweenRuns) {
  std::string bytes;
  std::u16string expected;
  for (int i = 0; i < 3000; ++i) {
    bytes +=
        "\xD6\xD0"
        "ab";
    expected += u"\u4E2Dab";
    if (i % 700 == 0) {
      bytes += "\xFF\xD6\r\n";
      expected += u"\uF8F5\uFFFD\r\n";
    }
  }
  EXPECT_EQ(Cp936ToUtf16(bytes), expected);
}

struct EncodeCase {
  const char* what;
  std::u16string utf16;
  std::string withQuestionMarks;
  std::string withReferences;
  bool holds;
};

std::u16string Units(std::initializer_list<char16_t> units) { return std::u16string(units); }

const std::vector<EncodeCase>& EncodeCases() {
  static const std::vector<EncodeCase> cases = {
      {"empty", u"", "", "", true},
      {"a question mark of the text's own", u"plain ?", "plain ?", "plain ?", true},
      {"a Chinese character", u"\u4E2D", "\xD6\xD0", "\xD6\xD0", true},
      {"a Latin letter the code page holds", u"\u00E9", "\xA8\xA6", "\xA8\xA6", true},
      {"euro sign", u"\u20AC", "\x80", "\x80", true},
      {"U+F8F5 is 0xFF", u"\uF8F5", "\xFF", "\xFF", true},
      {"private use", u"\uE000", "\xAA\xA1", "\xAA\xA1", true},
      {"the system's middle dot and dash", u"\u00B7\u2014", "\xA1\xA4\xA1\xAA", "\xA1\xA4\xA1\xAA", true},
      // Characters with a best fit in the system's table are still lacking.
      {"yen sign, no best fit", u"\u00A5", "?", "&#165;", false},
      {"cent sign, no best fit", u"\u00A2", "?", "&#162;", false},
      {"katakana middle dot", u"\u30FB", "?", "&#12539;", false},
      {"not composed here", u"e\u0301", "e?", "e&#769;", false},
      {"replacement character", u"\uFFFD", "?", "&#65533;", false},
      {"beyond the basic plane: one character", u"\U0001F44D", "?", "&#128077;", false},
      {"beyond the basic plane, then a held one", u"\U00020BB7\u91CE", "?\xD2\xB0", "&#134071;\xD2\xB0", false},
      {"mixed", u"\u597D\U0001F44D\u652F", "\xBA\xC3?\xD6\xA7", "\xBA\xC3&#128077;\xD6\xA7", false},
      {"unpaired lead surrogate", Units({0xD842, u'A'}), "?A", "&#55362;A", false},
      {"unpaired trail surrogate", Units({0xDC00}), "?", "&#56320;", false},
      {"lead surrogate at the end", Units({u'A', 0xD842}), "A?", "A&#55362;", false},
      // Default-ignorable characters the code page lacks are dropped.
      {"byte-order mark", u"\uFEFF", "", "", true},
      {"soft hyphen and zero-width space",
       u"a\u00ADb\u200B"
       u"c",
       "abc", "abc", true},
      {"variation selector", u"\u4E2D\uFE0F", "\xD6\xD0", "\xD6\xD0", true},
      {"tag character", u"\U000E0041x", "x", "x", true},
  };
  return cases;
}

TEST(CodePage936, EncodesAsTheSystemTableWithoutBestFit) {
  for (const auto& c : EncodeCases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Hex(Utf16ToCp936(c.utf16)), Hex(c.withQuestionMarks));
    EXPECT_EQ(Hex(Utf16ToCp936(c.utf16, Unheld::kQuestionMark)), Hex(c.withQuestionMarks));
    EXPECT_EQ(Utf16ToCp936(c.utf16, Unheld::kDecimalReference), c.withReferences);
    EXPECT_EQ(Cp936Holds(c.utf16), c.holds);
  }
}

// Each character of the code page decodes to one code unit of its own, which
// encodes back to the same bytes.
TEST(CodePage936, EveryCharacterRoundTrips) {
  std::set<char16_t> seen;
  for (const std::string& bytes : EveryCharacter()) {
    const std::u16string wide = Cp936ToUtf16(bytes);
    ASSERT_EQ(wide.size(), 1u) << Hex(bytes);
    EXPECT_NE(wide[0], u'\uFFFD') << Hex(bytes);
    EXPECT_TRUE(seen.insert(wide[0]).second) << "two byte sequences give " << Hex(wide);
    EXPECT_EQ(Hex(Utf16ToCp936(wide)), Hex(bytes));
    EXPECT_TRUE(Cp936Holds(wide)) << Hex(wide);
  }
}

// The default-ignorable characters of the basic plane that code page 936 lacks.
bool IsDropped(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0xFFF0 && c <= 0xFFF8);
}

// Every other code unit of the basic plane is lacking: "?" or its reference,
// or nothing for a default-ignorable one; never a best fit.
TEST(CodePage936, NothingElseIsEncoded) {
  std::set<char16_t> held;
  for (const std::string& bytes : EveryCharacter()) held.insert(Cp936ToUtf16(bytes).at(0));
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const auto u = static_cast<char16_t>(c);
    if (held.count(u) != 0) continue;
    const std::u16string wide(1, u);
    const std::string bytes = Utf16ToCp936(wide);
    const std::string reference = Utf16ToCp936(wide, Unheld::kDecimalReference);
    if (IsDropped(c)) {
      EXPECT_EQ(bytes, "") << Hex(wide);
      EXPECT_EQ(reference, "") << Hex(wide);
      EXPECT_TRUE(Cp936Holds(wide)) << Hex(wide);
    } else {
      EXPECT_EQ(bytes, "?") << Hex(wide);
      EXPECT_EQ(reference, "&#" + std::to_string(static_cast<unsigned long>(c)) + ";") << Hex(wide);
      EXPECT_FALSE(Cp936Holds(wide)) << Hex(wide);
    }
  }
}

// Conversions from several threads at once give what one thread gets.
TEST(CodePage936, ThreadsConvertIndependently) {
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&wrong, t] {
      for (int round = 0; round < 200; ++round) {
        for (const auto& c : DecodeCases()) wrong[t] += Cp936ToUtf16(c.bytes) != c.utf16;
        for (const auto& c : EncodeCases()) {
          wrong[t] += Utf16ToCp936(c.utf16) != c.withQuestionMarks;
          wrong[t] += Utf16ToCp936(c.utf16, Unheld::kDecimalReference) != c.withReferences;
          wrong[t] += Cp936Holds(c.utf16) != c.holds;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
