// Choosing the reply text: in order across cycles or at random, another
// text after a refused one, and a text within the forum's limits.
#include "bot/text_chooser.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

class TextChooserTest : public ::testing::Test {
 protected:
  uint64_t seed = 12345;
  bot::RandomPick random{[this] { return seed; }};
  bot::TextChooser chooser{random};
  const std::vector<std::string> texts{"一", "二", "三"};
};

}  // namespace

TEST_F(TextChooserTest, InOrderRunsOnAcrossCyclesAndARestartBeginsAtTheFirst) {
  std::vector<std::string> chosen;
  for (int i = 0; i < 4; ++i) chosen.push_back(chooser.Choose(texts, false, {}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"一", "二", "三", "一"}));
  chooser.Restart();
  EXPECT_EQ(chooser.Choose(texts, false, {}), "一");
}

TEST_F(TextChooserTest, ARefusedTextIsAvoidedWhileTheListHasAnother) {
  for (const bool random : {false, true}) {
    SCOPED_TRACE(random ? "random" : "in order");
    for (int i = 0; i < 30; ++i) EXPECT_NE(chooser.Choose(texts, random, "二"), "二");
    // A list of the refused text alone gives it again.
    EXPECT_EQ(chooser.Choose({"二", "二"}, random, "二"), "二");
  }
  // In order, the avoided text is stepped over and the order goes on past it.
  chooser.Restart();
  EXPECT_EQ(chooser.Choose(texts, false, "一"), "二");
  EXPECT_EQ(chooser.Choose(texts, false, {}), "三");
}

TEST_F(TextChooserTest, RandomPicksReachEveryTextAndTwoPicksOfOneClockTickDiffer) {
  std::set<std::string> seen;
  std::vector<std::string> run;
  for (int i = 0; i < 60; ++i) run.push_back(chooser.Choose(texts, true, {}));
  seen.insert(run.begin(), run.end());
  EXPECT_EQ(seen.size(), texts.size());
  // The clock did not move: the picks still vary.
  EXPECT_GT(std::set<std::size_t>({random(1000), random(1000), random(1000)}).size(), 1u);
}

TEST_F(TextChooserTest, ATextOutsideTheLimitsGivesWayToOneWithin) {
  const std::vector<std::string> list{"short", "long enough", "also long enough", "tiny"};
  auto longEnough = [](const std::string& t) { return t.size() >= 10; };
  // A text that fits goes as it is.
  EXPECT_EQ(chooser.Fit(list, false, {}, "long enough", longEnough), "long enough");
  // In order: the next that fits from where the order stands, and the order goes on after it.
  chooser.Restart();
  EXPECT_EQ(chooser.Choose(list, false, {}), "short");
  EXPECT_EQ(chooser.Fit(list, false, {}, "short", longEnough), "long enough");
  EXPECT_EQ(chooser.Choose(list, false, {}), "also long enough");
  EXPECT_EQ(chooser.Choose(list, false, {}), "tiny");
  EXPECT_EQ(chooser.Fit(list, false, {}, "tiny", longEnough), "long enough");  // past the end: from the first
  // A refused text is avoided while another fits; when none other fits, it goes again.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(chooser.Fit(list, true, "long enough", "tiny", longEnough), "also long enough");
  EXPECT_EQ(chooser.Fit({"short", "long enough"}, true, "long enough", "short", longEnough), "long enough");
  // None fits: nothing.
  EXPECT_EQ(chooser.Fit(list, true, {}, "tiny", [](const std::string&) { return false; }), std::nullopt);
}

TEST_F(TextChooserTest, LimitsARefusalNamedHoldWhereThePageStatesNone) {
  EXPECT_EQ(chooser.Limits(0, 0), (std::pair<int, int>{0, 0}));
  chooser.LimitsNamed(10, 0);
  chooser.LimitsNamed(0, 200);  // a later refusal naming one limit keeps the other
  EXPECT_EQ(chooser.Limits(0, 0), (std::pair<int, int>{10, 200}));
  EXPECT_EQ(chooser.Limits(5, 0), (std::pair<int, int>{5, 200}));  // the page's own come first
  EXPECT_EQ(chooser.Limits(5, 80), (std::pair<int, int>{5, 80}));
}
