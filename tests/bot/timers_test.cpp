// The bot's timers on the virtual clock: periods, restarts, stale ticks and
// late ticks.
#include "bot/timers.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace vantrel;
using bot::BotTimer;

namespace {

class TimersTest : public ::testing::Test {
 protected:
  vantrel::testing::VirtualClock clock;
  std::vector<std::pair<BotTimer, int64_t>> ticks;  // the timer's own ticks, at the clock's time
  std::unique_ptr<bot::Timers> timers = std::make_unique<bot::Timers>(clock, [this](BotTimer t, uint64_t g) {
    if (timers && timers->Due(t, g)) ticks.emplace_back(t, clock.NowMs());
  });

  void RunUntil(int64_t ms) {
    while (clock.RunNext(ms)) {
    }
    clock.MoveTo(ms);
  }
};

}  // namespace

TEST_F(TimersTest, ATimerTicksEveryPeriodFromWhenItWasSet) {
  clock.MoveTo(500);
  timers->Set(BotTimer::kReply, 1000);
  timers->Set(BotTimer::kCountdown, 300);
  RunUntil(2600);
  EXPECT_EQ(ticks, (std::vector<std::pair<BotTimer, int64_t>>{
                       {BotTimer::kCountdown, 800},
                       {BotTimer::kCountdown, 1100},
                       {BotTimer::kCountdown, 1400},
                       {BotTimer::kReply, 1500},
                       {BotTimer::kCountdown, 1700},
                       {BotTimer::kCountdown, 2000},
                       {BotTimer::kCountdown, 2300},
                       {BotTimer::kReply, 2500},
                       {BotTimer::kCountdown, 2600},
                   }));
}

TEST_F(TimersTest, TheSamePeriodRunsOnAnotherRestartsAndZeroStops) {
  timers->Set(BotTimer::kGuard, 1000);
  RunUntil(700);
  timers->Set(BotTimer::kGuard, 1000);  // the same: the count runs on
  RunUntil(1000);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks.back().second, 1000);
  RunUntil(1400);
  timers->Set(BotTimer::kGuard, 2000);  // another: counted afresh from now, the old tick is stale
  RunUntil(3399);
  EXPECT_EQ(ticks.size(), 1u);
  RunUntil(3400);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(timers->Period(BotTimer::kGuard), 2000);
  timers->Set(BotTimer::kGuard, 0);
  EXPECT_EQ(timers->Period(BotTimer::kGuard), 0);
  RunUntil(20000);
  EXPECT_EQ(ticks.size(), 2u);
  // Set again after a stop: it ticks again, from now.
  timers->Set(BotTimer::kGuard, 2000);
  RunUntil(22000);
  EXPECT_EQ(ticks.size(), 3u);
}

TEST_F(TimersTest, ALateTickIsNotMadeUpAndTicksOutliveTheirTimers) {
  timers->Set(BotTimer::kRest, 1000);
  clock.MoveTo(5500);  // the clock ran late: one tick now, the next a period later
  RunUntil(6499);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].second, 5500);
  RunUntil(6500);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(ticks[1].second, 6500);
  // The timers gone, a tick still queued on the clock reaches only the handler.
  timers.reset();
  RunUntil(10000);
  EXPECT_EQ(ticks.size(), 2u);
}
