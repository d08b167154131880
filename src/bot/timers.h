#pragma once

#include "bot/clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vantrel::bot {

// The bot's timers.
enum class BotTimer {
  kReply,      // the next reply cycle
  kCountdown,  // every second: the wait's countdown
  kGuard,      // 6 s after a cycle began: re-arm a bot whose cycle hangs
  kRest,       // the end of a rest
  kAccount,    // the next read of the account panel
  kBoards,     // the next read of the boards, when they gave nothing new
};
inline constexpr int kBotTimerCount = 6;

// Repeating timers on a clock. A period of 0 is a stopped timer; another
// period above 0 starts the count afresh, the same period leaves it running.
// Each tick counts from the one before's due time, and a late tick is not
// made up. Not guarded: its owner calls it under the owner's lock, the
// ticks' handler too (a tick of a timer set since is stale, and Due says so).
class Timers {
 public:
  // What the clock calls when a tick falls due; it may outlive the timers.
  using Handler = std::function<void(BotTimer timer, uint64_t generation)>;
  Timers(Clock& clock, Handler handler) : clock_(clock), handler_(std::move(handler)) {}

  void Set(BotTimer timer, int ms);
  int Period(BotTimer timer) const { return timers_[Index(timer)].period; }
  // A tick the handler was given: true when it is the timer's own, and then the next is on its way.
  bool Due(BotTimer timer, uint64_t generation);

 private:
  struct Timer {
    int period = 0;
    int64_t due = 0;
    uint64_t generation = 0;  // a tick of an older generation is stale
  };
  static constexpr std::size_t Index(BotTimer t) { return static_cast<std::size_t>(t); }
  void Schedule(BotTimer timer, const Timer& t);

  Clock& clock_;
  Handler handler_;
  std::array<Timer, kBotTimerCount> timers_{};
};

}  // namespace vantrel::bot
