#include "net/code_pages.h"
#include "net/file_text.h"
#include "net/lines.h"
#include "net/page_text.h"
#include "net/setting_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vantrel::net;
using namespace std::string_literals;

namespace {
// "中" in code page 936 and in UTF-8.
const std::string kZhongGbk = "\xD6\xD0";
const std::string kZhongUtf8 = "\xE4\xB8\xAD";
}  // namespace

TEST(TextBetween, Table) {
  struct Case {
    std::string text, left, right, expected;
  };
  const std::vector<Case> cases = {
      {"x<a>1</a>y", "<a>", "</a>", "1"},
      {"x<a></a>", "<a>", "</a>", ""},           // right marker directly after the left
      {"</a>x<a>1", "<a>", "</a>", ""},          // right marker only before the left
      {"<a>1</a><a>2</a>", "<a>", "</a>", "1"},  // first left marker wins
      {"abc", "<a>", "c", ""},                   // no left marker
      {"aXa", "a", "a", "X"},                    // markers never overlap
      {"aa", "a", "a", ""},
      // "=" hidden as the trail byte of a two-byte character is not a marker.
      {"k\x81=v=w\"", "=", "\"", "w"},
      {"tid = parseInt('4219338');</script>", "tid = parseInt('", "');</script>", "4219338"},
      {"aBCxbc", "a", "bc", "BCx"},  // letters in their case
      {"abc", "", "c", ""},
      {"abc", "a", "", ""},
      {"ab", "a", "abc", ""},
      // 0xB0 0x41 is one character: the "A" inside it is no marker, the next one is.
      {"\xB0"
       "AyAz|",
       "A", "|", "z"},
      // The right marker is sought from just past the left one: its first byte starts a character.
      {"\xB0"
       "A|A",
       "\xB0", "A", ""},
      {"x\xD6\xD0"
       "x|",
       "\xD0"
       "x",
       "|", ""},
      {"x\xD6\xD0"
       "x|",
       "\xD6\xD0", "|", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextBetween(c.text, c.left, c.right), c.expected) << c.text;
  }
}

TEST(LineList, SplitsOnCrLfOnly) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"\r\n", {""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\nb\rc", {"a\nb\rc"}},  // bare line feeds and returns stay inside the line
      {"a\r\n\r\n", {"a", ""}},
      {"中\r\n文\r\n", {"中", "文"}},  // a separator right after a multi-byte character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LineList(c.text), c.lines) << c.text;
    EXPECT_EQ(LineCount(c.text), c.lines.size()) << c.text;
    // A visit that stops at the second line sees the first two and no more.
    std::vector<std::string> visited;
    VisitLines(c.text, [&](std::string_view line) {
      visited.emplace_back(line);
      return visited.size() < 2;
    });
    const std::size_t seen = std::min<std::size_t>(2, c.lines.size());
    EXPECT_EQ(visited, std::vector<std::string>(c.lines.begin(), c.lines.begin() + seen)) << c.text;
  }
}

TEST(IntValue, FoldsFullWidthThenReadsLeadingNumber) {
  struct Case {
    std::string text;
    int expected;
  };
  const std::vector<Case> cases = {
      {"20", 20},
      {"020", 20},
      {" 20", 20},
      {"\t-7x", -7},
      {"+15s", 15},
      {"", 0},
      {"abc", 0},
      {"- 5", 0},
      {"２０", 20},        // full-width digits
      {"\u3000－３", -3},  // ideographic blank, full-width sign and digit
      {"\xEF\xBC", 0},     // a character cut short
      {"３\xEF\xBC"
       "1",
       3},  // a broken full-width character ends the number
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647 - 1},
      {"12中3", 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntValue(c.text), c.expected) << c.text;
  }
}

TEST(PercentDecode, Table) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {"plain <b>text</b>", "plain <b>text</b>"},
      {"%E4%B8%AD", kZhongUtf8},
      {"%e4%b8%ad", kZhongUtf8},
      {"a+b%20c", "a+b c"},
      {"%00", ""},
      {"ab%00cd", "abcd"},  // a decoded zero adds nothing
      {"ab%", "ab"},        // "%" in the last position vanishes
      {"ab%4", "ab@"},      // the byte beyond the end counts 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentDecode(c.text), c.expected) << c.text;
  }
}

TEST(Utf8ToCp936, ComposesAndMarksWhatItLacks) {
  struct Case {
    std::string text, expected;
  };
  const std::vector<Case> cases = {
      {kZhongUtf8 + "x", kZhongGbk + "x"},
      {"\xC3\xA9", "\xA8\xA6"},   // "é" is in code page 936
      {"e\xCC\x81", "\xA8\xA6"},  // "e" + combining acute composes first
      {"\xE2\x82\xAC", "\x80"},   // euro sign
      {"\xF0\x9F\x98\x80", "?"},  // outside code page 936
      {"\xFF"
       "a",
       "?a"},              // invalid UTF-8: one substitute per byte
      {"\xD6\xD0", "??"},  // a GBK page is not valid UTF-8
      {"\xE4\xB8"
       "a",
       "?"
       "?"
       "a"},  // a cut-off sequence: each byte replaced
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToCp936(c.text), c.expected) << c.text;
  }
}

TEST(FormEncoders, KeepOnlyAsciiLettersAndDigits) {
  EXPECT_EQ(FormEncodeGbk("abc XYZ 09"), "abc%20XYZ%2009");
  EXPECT_EQ(FormEncodeGbk("a-b_c.d~e"), "a%2Db%5Fc%2Ed%7Ee");
  EXPECT_EQ(FormEncodeGbk("\t&=+%"), "%09%26%3D%2B%25");
  EXPECT_EQ(FormEncodeGbk(kZhongGbk), "%D6%D0");
  EXPECT_EQ(FormEncodeGbk(kZhongUtf8), "%E4%B8%AD");  // byte by byte, whatever the charset
  // The trail byte of a two-byte character is judged on its own.
  EXPECT_EQ(FormEncodeGbk("\xB0"
                          "A"),
            "%B0A");
  EXPECT_EQ(FormEncodeGbk(""), "");
  EXPECT_EQ(FormEncodeGbk("\x01"), "%01");
}

TEST(Conversions, RoundTripCodePage936) {
  const std::string gbk = "\xC4\xE3\xBA\xC3 world \xA3\xA1";  // 你好 world ！
  EXPECT_EQ(Cp936ToUtf8(gbk), "\xE4\xBD\xA0\xE5\xA5\xBD world \xEF\xBC\x81");
  EXPECT_EQ(Utf8ToCp936(Cp936ToUtf8(gbk)), gbk);
  EXPECT_EQ(TextFromBytes("ab\0cd"s), "ab");
  EXPECT_EQ(TextFromBytes("abcd"), "abcd");
}

// A text goes to a GBK page as a browser's form sends it: what code page 936
// holds as its bytes, everything else as a numeric character reference.
TEST(Conversions, FormsForAGbkPageKeepEveryCharacter) {
  const struct {
    const char* utf8;
    std::string cp936Form;
  } cases[] = {
      {"好帖支持", "\xBA\xC3\xCC\xFB\xD6\xA7\xB3\xD6"},
      {"好帖👍支持", "\xBA\xC3\xCC\xFB&#128077;\xD6\xA7\xB3\xD6"},
      {"𠮷野家", "&#134071;\xD2\xB0\xBC\xD2"},  // a character beyond the basic plane, as one reference
      {"a?b", "a?b"},                           // a question mark of the user's stays one
      {"e\xCC\x81", "\xA8\xA6"},                // e and a combining acute: GBK's é
      {"\xFF", "&#65533;"},                     // a byte that is no UTF-8
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToCp936Form(c.utf8), c.cp936Form);
  }
  EXPECT_EQ(ComposedUtf8("e\xCC\x81👍"), "\xC3\xA9👍");
}

// The files users hold stay code page 936 while it holds their text, and
// become UTF-8 behind a byte-order mark when it does not; both read back.
TEST(Conversions, FilesKeepWhatTheUserTyped) {
  // A question mark of the user's is no character code page 936 lacks.
  for (const std::string gbkOnly : {"好帖支持\r\n第二行", "a?b"}) {
    EXPECT_EQ(FileBytesOf(gbkOnly), Utf8ToCp936(gbkOnly));
    EXPECT_EQ(TextOfFile(FileBytesOf(gbkOnly)), gbkOnly);
  }
  const std::string wide = "好帖👍支持\r\n𠮷";
  EXPECT_EQ(FileBytesOf(wide), "\xEF\xBB\xBF" + wide);
  EXPECT_EQ(TextOfFile(FileBytesOf(wide)), wide);
  // Code page 936 would drop a zero-width no-break space, and compose a decomposed letter: such texts stay UTF-8.
  for (const std::string& kept : {std::string("\xEF\xBB\xBF"), std::string("e\xCC\x81")}) {
    EXPECT_EQ(FileBytesOf(kept), "\xEF\xBB\xBF" + kept);
    EXPECT_EQ(TextOfFile(FileBytesOf(kept)), kept);
  }
  // A file written before reads as it always did; a UTF-8 file with its mark reads as UTF-8.
  EXPECT_EQ(TextOfFile("\xC4\xE3\xBA\xC3"), "你好");
  EXPECT_EQ(TextOfFile("\xEF\xBB\xBF\xE4\xBD\xA0\xFF"), "你\xEF\xBF\xBD");
}

// A UTF-8 page keeps every well-formed character as its bytes; what is no
// UTF-8 reads as U+FFFD, one for each byte that starts no character.
TEST(WellFormedUtf8, KeepsCharactersAndMarksEachStrayByte) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes, expected;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"中\xF0\x9F\x91\x8D", "中\xF0\x9F\x91\x8D"},
      {"a\0b"s, "a"},                                   // up to the first zero byte
      {"\xC0\xAF", fffd + fffd},                        // an overlong form
      {"\xED\xA0\x80", fffd + fffd + fffd},             // a surrogate
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
      {"\xE4\xB8"
       "a",
       fffd + fffd + "a"},        // a sequence cut short
      {"\xD6\xD0", fffd + fffd},  // code page 936 bytes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WellFormedUtf8(c.bytes), c.expected) << c.bytes;
  }
}

// Every code point at the edges of the encoding's lengths is written as the
// reader reads it back; what is no character is written as U+FFFD.
TEST(AppendUtf8, WritesWhatUtf8AtReads) {
  for (const char32_t code : {0x1U, 0x7FU, 0x80U, 0x7FFU, 0x800U, 0xD7FFU, 0xE000U, 0xFFFFU, 0x10000U, 0x10FFFFU}) {
    std::string out = "x";
    AppendUtf8(out, code);
    const Utf8Char c = Utf8At(out, 1);
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.length, out.size() - 1);
  }
  for (const char32_t none : {0xD800U, 0xDFFFU, 0x110000U}) {
    std::string out;
    AppendUtf8(out, none);
    EXPECT_EQ(out, "\xEF\xBF\xBD") << static_cast<unsigned long>(none);
  }
}

TEST(Tags, OpenOnALetterASlashOrABangAndEndAtTheirAngle) {
  struct Case {
    std::string page;
    bool opens;
    std::size_t end;
  };
  const std::size_t none = std::string_view::npos;
  const std::vector<Case> cases = {
      {"<b>x", true, 3},  {"</a>", true, 4},  {"<!-- c -->", true, 10}, {"<a href=x", true, none},
      {"< b>", false, 4}, {"<3 >", false, 4}, {"<", false, none},       {"x<b>", false, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpensTag(c.page, 0), c.opens) << c.page;
    EXPECT_EQ(TagEnd(c.page, 0), c.end) << c.page;
  }
}
