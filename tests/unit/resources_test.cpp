#include "net/code_pages.h"
#include "files/default_replies.h"
#include "files/thread_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using vantrel::net::Cp936ToUtf8;
using vantrel::net::Utf8ToCp936;
using vantrel::files::BuiltinThreadList;
using vantrel::files::DefaultReplyTexts;

namespace {

// Every piece between "\r\n" separators, the last piece included even when
// empty, so a trailing separator shows as an empty last line.
std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find("\r\n", from)) != std::string_view::npos; from = at + 2) {
    pieces.emplace_back(text.substr(from, at - from));
  }
  pieces.emplace_back(text.substr(from));
  return pieces;
}

// FNV-1a: each byte is mixed in before the multiplication, which wraps modulo 2^64. The loop takes
// unsigned char because a negative char would be sign-extended and alter the upper bits of the
// hash.
std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    h = (h ^ c) * 0x100000001b3ULL;
  }
  return h;
}

// True for an empty view as well, so ParseList settles the length of a line before it asks.
bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view kPath = "/forum.php?mod=viewthread&tid=";
constexpr std::string_view kPageKey = "&extra=page%3D";
constexpr std::size_t kLines = 10234;

struct Entry {
  int tid, page;
};

// Parses every line of a list built on `base`; a line of any other form fails the test.
std::vector<Entry> ParseList(const std::string& list, std::string_view base) {
  // The layout is fixed in width. With a base of 20 characters the thread number starts at 20 + 30
  // = 50, the page at 50 + 7 + 14 = 71, and the line is 74 long.
  std::vector<Entry> entries;
  for (const std::string& line : SplitCrLf(list)) {
    const std::string_view l = line;
    const std::size_t tidAt = base.size() + kPath.size();
    const std::size_t pageAt = tidAt + 7 + kPageKey.size();
    // The length has to be compared first: it ends the condition early for a short line, where the
    // substr calls after it could throw.
    if (l.size() != pageAt + 3 || l.substr(0, base.size()) != base || l.substr(base.size(), kPath.size()) != kPath ||
        !AllDigits(l.substr(tidAt, 7)) || l.substr(tidAt + 7, kPageKey.size()) != kPageKey ||
        !AllDigits(l.substr(pageAt, 3))) {
      ADD_FAILURE() << "line " << entries.size() + 1 << " malformed: " << line;
      return entries;
    }
    // Seven and three digits are known to be there by now, so stoi neither throws nor overflows.
    entries.push_back({std::stoi(line.substr(tidAt, 7)), std::stoi(line.substr(pageAt, 3))});
  }
  return entries;
}

}  // namespace

TEST(BuiltinThreadList, SizeAndLineFormFollowTheBase) {
  struct Case {
    std::string base;
    std::size_t size;
  };
  // Sizes follow from the layout: 10234 lines of 74 bytes are 757316, and 10233 separators of two
  // bytes add 20466, together 777782. Each further character in the base adds one byte per line.
  const std::vector<Case> cases = {
      {"http://bbs.test.cn12", 777782},  // 20 characters
      {"http://127.0.0.1:8780", 777782 + kLines},
      {"https://forum.example.org", 777782 + 5 * kLines},
  };
  for (const auto& c : cases) {
    const std::string list = BuiltinThreadList(c.base);
    EXPECT_EQ(list.size(), c.size) << c.base;
    EXPECT_EQ(list.find('\0'), std::string::npos) << c.base;
    EXPECT_EQ(list.rfind(c.base, 0), 0u) << "first line starts at byte 0: " << c.base;
    EXPECT_EQ(ParseList(list, c.base).size(), kLines) << c.base;  // also no trailing separator
  }
}

TEST(BuiltinThreadList, ThreadNumbersAndPages) {
  const std::vector<Entry> entries = ParseList(BuiltinThreadList("http://bbs.test.cn12"), "http://bbs.test.cn12");
  ASSERT_EQ(entries.size(), kLines);

  std::set<int> tids;
  std::map<int, std::vector<int>> byPage;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    EXPECT_GE(e.tid, 2295529) << "line " << i + 1;
    EXPECT_LE(e.tid, 4219374) << "line " << i + 1;
    tids.insert(e.tid);
    // Pages may repeat but not go back, so the links of one page stand together in the list.
    if (i > 0) {
      EXPECT_GE(e.page, entries[i - 1].page) << "page decreases at line " << i + 1;
    }
    byPage[e.page].push_back(e.tid);
  }
  EXPECT_EQ(tids.size(), kLines) << "thread numbers repeat";
  EXPECT_EQ(tids.count(2295529), 1u);
  EXPECT_EQ(tids.count(4219374), 1u);

  // Pages 201 to 440 without 322 and 323 are 238 pages; at 43 links each they make up the 10234
  // lines.
  std::set<int> expectedPages;
  for (int p = 201; p <= 440; ++p) {
    if (p != 322 && p != 323) expectedPages.insert(p);
  }
  std::set<int> pages;
  for (const auto& [page, pageTids] : byPage) {
    pages.insert(page);
    EXPECT_EQ(pageTids.size(), 43u) << "page " << page;
    // Read forwards and backwards, the numbers of a page must be out of order, so neither an
    // ascending nor a descending list passes.
    EXPECT_FALSE(std::is_sorted(pageTids.begin(), pageTids.end())) << "page " << page;
    EXPECT_FALSE(std::is_sorted(pageTids.rbegin(), pageTids.rend())) << "page " << page;
  }
  EXPECT_EQ(pages, expectedPages);
}

TEST(BuiltinThreadList, SameOnEveryRunAndBase) {
  const std::string a = BuiltinThreadList("http://bbs.test.cn12");
  EXPECT_EQ(a, BuiltinThreadList("http://bbs.test.cn12"));
  // Pinned so that any change of generator, seed or layout shows here.
  EXPECT_EQ(Fnv1a64(a), 14130759240901363855ULL);

  // Another base changes the prefix of each line and nothing else.
  const std::vector<std::string> x = SplitCrLf(a);
  const std::vector<std::string> y = SplitCrLf(BuiltinThreadList("http://127.0.0.1:8780"));
  // The loop below indexes both lists by the length of the first, so a difference must stop the
  // test here.
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The bases are 20 and 21 characters long; cutting them off leaves the parts that have to
    // agree.
    ASSERT_EQ(x[i].substr(20), y[i].substr(21)) << "line " << i + 1;
  }
}

TEST(DefaultReplyTexts, LinesAndSize) {
  const std::string text = DefaultReplyTexts();
  EXPECT_EQ(Utf8ToCp936(text).size(), 939u);  // the resource's bytes, in the forum's code page
  EXPECT_EQ(text.find('\0'), std::string::npos);
  const std::vector<std::string> lines = SplitCrLf(text);
  // Forty lines mean 39 separators and none at the end, which would show as a 41st, empty line.
  ASSERT_EQ(lines.size(), 40u);
  for (const std::string& utf8 : lines) {
    // Every character has its code page 936 form: the text survives a round trip.
    EXPECT_EQ(Cp936ToUtf8(Utf8ToCp936(utf8)), utf8) << utf8;
    // These three bytes are U+FFFD, the mark a decoder leaves in place of something it could not
    // read.
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << utf8;
    EXPECT_EQ(utf8.find_first_of("\r\n"), std::string::npos) << utf8;
    // A few characters to about twenty (UTF-8 lead bytes count the characters).
    const auto chars = std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_GE(chars, 4) << utf8;
    EXPECT_LE(chars, 25) << utf8;
  }
}

TEST(DefaultReplyTexts, HoldsTheKnownLinesRepeatsAndSmileys) {
  const std::vector<std::string> lines = SplitCrLf(DefaultReplyTexts());
  const std::vector<std::string> examples = {
      "目测楼主是土豪来的", "恭喜楼主，运气不错呢。", "楼主厉害啊",          "祝楼主游戏愉快",
      "淡定淡定",           "66666666666666",         "飘过而已啦{:5_116:}", "{:5_119:}不看后悔10年{:5_119:}",
  };
  for (const std::string& example : examples) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), example), 1) << example;
  }
  // At 25 characters this line sits exactly on the upper limit of the length check in
  // LinesAndSize.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(25, '.')), 1);

  // Two lines occur twice each, one of them ending in a blank; no other line
  // repeats or ends in a blank.
  std::map<std::string, int> counts;
  for (const std::string& line : lines) ++counts[line];
  std::vector<std::string> twice;
  for (const auto& [line, n] : counts) {
    EXPECT_LE(n, 2) << line;
    if (n == 2) twice.push_back(line);
  }
  ASSERT_EQ(twice.size(), 2u);
  const auto endsInBlank = [](const std::string& l) { return !l.empty() && l.back() == ' '; };
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), endsInBlank), 2);
  // Exactly one of the two repeated lines ends in a blank. Its two copies account for the count of
  // 2 above, which leaves no other line with a blank at its end.
  EXPECT_NE(endsInBlank(twice[0]), endsInBlank(twice[1]));

  // Smiley codes are "{:5_" number ":}", with the numbers 116, 118, 119 and 120.
  const std::string text = DefaultReplyTexts();
  const std::regex smiley(R"(\{:5_(\d+):\})");
  std::set<int> numbers;
  std::ptrdiff_t codes = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), smiley); it != std::sregex_iterator(); ++it, ++codes) {
    numbers.insert(std::stoi((*it)[1]));
  }
  EXPECT_EQ(numbers, (std::set<int>{116, 118, 119, 120}));
  std::ptrdiff_t opens = 0;
  // Counts every "{:" whether or not a whole code follows. A code without its closing ":}" would
  // raise this count but not the number of regex matches. Stepping on by one keeps the same
  // opening from being found again.
  for (std::size_t at = 0; (at = text.find("{:", at)) != std::string::npos; ++at) ++opens;
  EXPECT_EQ(opens, codes) << "a smiley code is malformed";
}
