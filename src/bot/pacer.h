#pragma once

#include "bot/clock.h"
#include "bot/outage.h"
#include "bot/random_pick.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace vantrel::bot {

// How fast the user lets the run reply.
struct PacePolicy {
  int intervalSeconds = 0;  // between replies; 0: no more replies until it is set
  int spreadPercent = 0;    // each wait drawn from the interval ± this percentage (at most the setting's upper bound)
  int dailyCap = 0;         // replies the forum takes a day; 0: no cap
};

// What the kept record says of the forum, from runs before this one.
struct PaceHistory {
  int forumGapSeconds = 0;     // the least gap the forum named; 0: none
  long long lastReplyAt = -1;  // the calendar's second of the last reply the forum took; -1: none
  int repliesToday = 0;        // replies the forum took today
};

// The run's pace: the interval and its spread, the forum's least gap between
// posts, its hourly cap, the user's daily cap and the wait while the forum
// keeps failing. It is told what happened (a reply taken, a reply answered, a
// failure, a gap named) and answers how long the next reply waits. It knows
// no timer and no forum call. Any thread.
class Pacer {
 public:
  // After the forum names its least gap between posts, a reply waits that long and this much more.
  static constexpr int kGapMarginMs = 1000;

  Pacer(Clock& clock, std::function<int64_t()> wallSeconds, RandomPick& random);

  void Restart();                      // a new run: no outage on
  void Accepted();                     // the forum took a reply (or holds it for moderation)
  void Answered();                     // the forum answered a reply
  void GapNamed(int seconds);          // the least gap between posts the forum named, 1 s to a day
  bool Failed(int retryAfterSeconds);  // the forum failed; true for the first failure in a row
  void Recovered();                    // the forum answered as it does: the outage is over
  bool ForumDown() const;

  // Why and how long a reply must wait beyond now. `retry`: an immediate
  // retry, which keeps the forum's gap after the reply it follows as well.
  struct Hold {
    int ms = 0;             // 0: nothing holds the reply back
    bool dailyCap = false;  // the day's cap: the wait lasts until a second past the next midnight
    bool outage = false;    // the forum keeps failing: its doubled wait holds
  };
  Hold HoldNow(const PacePolicy& policy, const PaceHistory& history, bool retry = false) const;

  // The next reply's wait: the interval, spread, held back as HoldNow says
  // and at least `atLeastSeconds`; none while the interval is 0.
  struct Wait {
    int seconds = 0;
    bool dailyCap = false;
    bool outage = false;
  };
  std::optional<Wait> Next(const PacePolicy& policy, const PaceHistory& history, int atLeastSeconds);

  // Seconds until the forum's hourly cap of `cap` replies lets another through.
  int HourlyCapWait(int cap);

 private:
  void DropOlderThanAnHour(int64_t now);  // mu_ held

  Clock& clock_;
  std::function<int64_t()> wallSeconds_;
  RandomPick& random_;
  mutable std::mutex mu_;
  OutageWait outage_;
  std::deque<int64_t> acceptedAt_;  // the clock's time of the replies the forum took in the last hour
  int64_t lastAcceptedMs_ = -1;     // of the last reply the forum took; -1: none yet
  int64_t lastSentMs_ = -1;         // of the last reply the forum answered; -1: none yet
  int gapMs_ = 0;                   // the least gap the forum named in this run; 0: none
};

}  // namespace vantrel::bot
