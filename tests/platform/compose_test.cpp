// Canonical composition of the platform layer: the same cases on Linux (ICU)
// and on Windows (NormalizeString, under Wine on the build machine).
#include "platform/compose.h"

#include "hex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using vantrel::platform::ComposedNfc;

// Marks are sorted by combining class before they join: U+0323 (220) moves ahead of U+0302 (230),
// so a, U+0302, U+0323 passes through U+1EA1 and ends as U+1EAD.
TEST(ComposedNfc, ComposesAsUnicodeSays) {
  const struct {
    const char* what;
    std::u16string text, composed;
  } cases[] = {
      {"empty", u"", u""},
      {"ASCII and Chinese stay", u"plain \u4E2D\u6587 text", u"plain \u4E2D\u6587 text"},
      {"e and a combining acute", u"e\u0301", u"\u00E9"},
      {"inside a text",
       u"caf"
       u"e\u0301 ok",
       u"caf\u00E9 ok"},
      {"a mark without a precomposed form stays", u"q\u0301", u"q\u0301"},
      {"marks in canonical order first", u"a\u0302\u0323", u"\u1EAD"},
      {"two marks, already in order", u"a\u0323\u0302", u"\u1EAD"},
      {"a singleton becomes its canonical form", u"\u212B", u"\u00C5"},
      {"Hangul jamo join into a syllable", u"\u1100\u1161\u11A8", u"\uAC01"},
      {"an excluded composition stays apart", u"\u0958", u"\u0915\u093C"},
      {"beyond the basic plane, excluded", u"\U0001D15E", u"\U0001D157\U0001D165"},
      {"beyond the basic plane, kept", u"\U00020BB7e\u0301", u"\U00020BB7\u00E9"},
      {"a lone lead surrogate stays, the rest composes", std::u16string{0xD842, u'e', 0x0301},
       std::u16string{0xD842, 0x00E9}},
      {"a lone trail surrogate between", std::u16string{u'e', 0x0301, 0xDC00, u'a', 0x0300},
       std::u16string{0x00E9, 0xDC00, 0x00E0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Hex writes each unit as four digits and a space, so a failure shows the units themselves,
    // such as "0065 0301 " against "00E9 ".
    EXPECT_EQ(Hex(ComposedNfc(c.text)), Hex(c.composed));
  }
}

// A long text that needs composing all through comes back whole.
TEST(ComposedNfc, ComposesLongTexts) {
  std::u16string text;
  std::u16string composed;
  // Each round adds three units and expects two, so 60000 units shrink to 40000; a result cut
  // short or one pair left apart fails the comparison.
  for (int i = 0; i < 20000; ++i) {
    text += u"e\u0301\u4E2D";
    composed += u"\u00E9\u4E2D";
  }
  EXPECT_EQ(ComposedNfc(text), composed);
}

}  // namespace
