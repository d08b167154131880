#pragma once

#include <cstdint>

namespace vantrel::bot {

// The wait while the forum keeps failing (no answer, or its error page): it
// doubles with each failure in a row, from twice the interval up to five
// minutes, and is never shorter than the forum's own Retry-After (itself
// held to the same five minutes). It knows no network and no timer: the
// bot tells it each failure and the first normal answer, on its clock.
class OutageWait {
 public:
  static constexpr int64_t kMostMs = 5 * 60 * 1000;

  // A failure at `nowMs` of the bot's clock; `retryAfterSeconds` as the forum sent it, 0 when it sent none.
  void Failed(int64_t nowMs, int retryAfterSeconds);
  // The forum answered as it does: the outage is over.
  void Ended();

  bool On() const { return failures_ > 0; }
  int Failures() const { return failures_; }
  // The wait after the latest failure, for this interval: min(5 min, max(2^k × interval, Retry-After)).
  int64_t WaitMs(int64_t intervalMs) const;
  // When the next attempt may go: the latest failure and that wait; 0 while no outage is on.
  int64_t ReleaseAtMs(int64_t intervalMs) const;

 private:
  int failures_ = 0;
  int64_t lastFailureMs_ = 0;
  int64_t retryAfterMs_ = 0;
};

}  // namespace vantrel::bot
