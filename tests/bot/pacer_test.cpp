// The pace on a virtual clock: the forum's gap (this run's and the kept
// one), an immediate retry's gap, the outage's wait, the daily cap, the
// spread interval and the hourly cap.
#include "bot/pacer.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>

using namespace vantrel;
using bot::PaceHistory;
using bot::PacePolicy;

namespace {

class PacerTest : public ::testing::Test {
 protected:
  vantrel::testing::VirtualClock clock;
  int64_t wall = 1767225600 + 12 * 3600;  // a calendar time at noon, more or less: the day's cap is far off
  uint64_t seed = 7;
  bot::RandomPick random{[this] { return seed++; }};
  bot::Pacer pacer{clock, [this] { return wall; }, random};
  const PacePolicy policy{20, 0, 0};

  void Pass(int64_t ms) {
    clock.MoveTo(clock.NowMs() + ms);
    wall += ms / 1000;
  }
};

}  // namespace

TEST_F(PacerTest, TheForumsGapHoldsTheNextReplyAfterTheLastOneTaken) {
  pacer.Accepted();
  EXPECT_EQ(pacer.HoldNow(policy, {}).ms, 0);  // no gap named: nothing holds
  pacer.GapNamed(15);
  Pass(4000);
  EXPECT_EQ(pacer.HoldNow(policy, {}).ms, 15000 + bot::Pacer::kGapMarginMs - 4000);
  // A retry right after an answered reply keeps the gap after that one as well.
  pacer.Answered();
  EXPECT_EQ(pacer.HoldNow(policy, {}, true).ms, 15000 + bot::Pacer::kGapMarginMs);
  Pass(16000);
  EXPECT_EQ(pacer.HoldNow(policy, {}, true).ms, 0);
}

TEST_F(PacerTest, AKeptGapAndTheLastKeptReplyHoldTheFirstReplyOfARun) {
  const struct {
    const char* what;
    PaceHistory history;
    int namedNow;  // a gap this run's forum named; 0: none
    int expectMs;
  } cases[] = {
      {"nothing kept", {0, -1, 0}, 0, 0},
      {"a gap without a reply", {30, -1, 0}, 0, 0},
      {"a reply 10 s ago, gap 30 s", {30, wall - 10, 0}, 0, 20000 + bot::Pacer::kGapMarginMs},
      {"a reply long ago", {30, wall - 3600, 0}, 0, 0},
      {"this run's gap wins", {30, wall - 10, 0}, 60, 50000 + bot::Pacer::kGapMarginMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bot::Pacer fresh(
        clock, [this] { return wall; }, random);
    if (c.namedNow > 0) fresh.GapNamed(c.namedNow);
    EXPECT_EQ(fresh.HoldNow(policy, c.history).ms, c.expectMs);
  }
}

TEST_F(PacerTest, AnOutageDoublesItsWaitUntilTheForumAnswers) {
  EXPECT_FALSE(pacer.ForumDown());
  EXPECT_TRUE(pacer.Failed(0));  // the first failure in a row is the one said
  EXPECT_FALSE(pacer.Failed(0));
  EXPECT_TRUE(pacer.ForumDown());
  const bot::Pacer::Hold hold = pacer.HoldNow(policy, {});
  EXPECT_TRUE(hold.outage);
  EXPECT_EQ(hold.ms, 4 * 20000);  // two failures: 2² × the interval
  const std::optional<bot::Pacer::Wait> wait = pacer.Next(policy, {}, 0);
  ASSERT_TRUE(wait);
  EXPECT_EQ(wait->seconds, 80);
  EXPECT_TRUE(wait->outage);
  pacer.Recovered();
  EXPECT_FALSE(pacer.ForumDown());
  EXPECT_EQ(pacer.HoldNow(policy, {}).ms, 0);
  EXPECT_TRUE(pacer.Failed(0));  // a new outage is said again
  pacer.Restart();
  EXPECT_FALSE(pacer.ForumDown());
}

TEST_F(PacerTest, TheDailyCapWaitsUntilASecondPastTheNextMidnight) {
  const PacePolicy capped{20, 0, 3};
  EXPECT_FALSE(pacer.HoldNow(capped, {0, -1, 2}).dailyCap);
  const bot::Pacer::Hold hold = pacer.HoldNow(capped, {0, -1, 3});
  ASSERT_TRUE(hold.dailyCap);
  ASSERT_GT(hold.ms, 0);
  EXPECT_LE(hold.ms, 86400 * 1000 + 3600 * 1000);
  const std::time_t then = static_cast<std::time_t>(wall + hold.ms / 1000);
  std::tm local{};
  localtime_r(&then, &local);
  EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 1);
  // The next wait is that one, whatever the interval.
  const std::optional<bot::Pacer::Wait> wait = pacer.Next(capped, {0, -1, 3}, 0);
  ASSERT_TRUE(wait);
  EXPECT_TRUE(wait->dailyCap);
  EXPECT_EQ(wait->seconds, hold.ms / 1000);
}

TEST_F(PacerTest, TheSpreadWaitStaysWithinItsBoundsVariesAndKeepsToTheGap) {
  EXPECT_FALSE(pacer.Next({0, 50, 0}, {}, 0));  // no interval: no next reply
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) {
    const int seconds = pacer.Next({100, 30, 0}, {}, 0)->seconds;
    EXPECT_GE(seconds, 70);
    EXPECT_LE(seconds, 130);
    seen.insert(seconds);
  }
  EXPECT_GT(seen.size(), 20u);
  // Beyond 90 % a spread reads as 90 %: the wait never reaches 0.
  for (int i = 0; i < 100; ++i) EXPECT_GE(pacer.Next({100, 100, 0}, {}, 0)->seconds, 10);
  // The forum's gap and a wait the forum asked for are the least the wait can be.
  pacer.GapNamed(300);
  pacer.Accepted();
  EXPECT_EQ(pacer.Next({100, 30, 0}, {}, 0)->seconds, 301);
  EXPECT_EQ(pacer.Next({100, 30, 0}, {}, 600)->seconds, 600);
}

TEST_F(PacerTest, TheHourlyCapWaitsUntilTheOldestReplyOfTheHourIsAnHourOld) {
  EXPECT_EQ(pacer.HourlyCapWait(2), 3601);  // replies the run did not see fill the hour: a whole hour
  pacer.Accepted();
  Pass(10 * 60 * 1000);
  pacer.Accepted();
  Pass(10 * 60 * 1000);
  pacer.Accepted();
  // Two a hour: the older of the last two goes out of the hour 50 minutes from now.
  EXPECT_EQ(pacer.HourlyCapWait(2), 50 * 60 + 1);
  EXPECT_EQ(pacer.HourlyCapWait(3), 40 * 60 + 1);
  EXPECT_EQ(pacer.HourlyCapWait(4), 3601);
  Pass(45 * 60 * 1000);  // the first is out of the hour now
  EXPECT_EQ(pacer.HourlyCapWait(3), 3601);
}
