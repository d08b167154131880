#include "bot/outage.h"

#include <algorithm>

namespace vantrel::bot {

void OutageWait::Failed(int64_t nowMs, int retryAfterSeconds) {
  if (failures_ < 62) ++failures_;
  lastFailureMs_ = nowMs;
  retryAfterMs_ = std::min<int64_t>(kMostMs, 1000LL * std::max(0, retryAfterSeconds));
}

void OutageWait::Ended() {
  failures_ = 0;
  retryAfterMs_ = 0;
}

int64_t OutageWait::WaitMs(int64_t intervalMs) const {
  if (failures_ == 0) return 0;
  // 2^k × the interval, without overflow: past five minutes it is five minutes.
  int64_t doubled = std::max<int64_t>(intervalMs, 1000);
  for (int k = 0; k < failures_ && doubled < kMostMs; ++k) doubled *= 2;
  return std::min(kMostMs, std::max(doubled, retryAfterMs_));
}

int64_t OutageWait::ReleaseAtMs(int64_t intervalMs) const {
  return failures_ == 0 ? 0 : lastFailureMs_ + WaitMs(intervalMs);
}

}  // namespace vantrel::bot
