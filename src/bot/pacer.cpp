#include "bot/pacer.h"

#include "bot/settings.h"

#include "platform/files.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace vantrel::bot {

namespace {

constexpr int64_t kHourMs = 3600 * 1000;

int64_t SecondsToMs(int seconds) { return std::min<int64_t>(1000LL * seconds, INT_MAX); }

}  // namespace

Pacer::Pacer(Clock& clock, std::function<int64_t()> wallSeconds, RandomPick& random)
    : clock_(clock), wallSeconds_(std::move(wallSeconds)), random_(random) {}

void Pacer::Restart() {
  std::lock_guard lock(mu_);
  outage_.Ended();
}

void Pacer::DropOlderThanAnHour(int64_t now) {
  while (!acceptedAt_.empty() && acceptedAt_.front() <= now - kHourMs) acceptedAt_.pop_front();
}

void Pacer::Accepted() {
  std::lock_guard lock(mu_);
  const int64_t now = clock_.NowMs();
  DropOlderThanAnHour(now);
  acceptedAt_.push_back(now);
  lastAcceptedMs_ = now;
}

void Pacer::Answered() {
  std::lock_guard lock(mu_);
  lastSentMs_ = clock_.NowMs();
}

void Pacer::GapNamed(int seconds) {
  std::lock_guard lock(mu_);
  gapMs_ = std::clamp(seconds, 1, 86400) * 1000;
}

bool Pacer::Failed(int retryAfterSeconds) {
  std::lock_guard lock(mu_);
  outage_.Failed(clock_.NowMs(), retryAfterSeconds);
  return outage_.Failures() == 1;
}

void Pacer::Recovered() {
  std::lock_guard lock(mu_);
  outage_.Ended();
}

bool Pacer::ForumDown() const {
  std::lock_guard lock(mu_);
  return outage_.On();
}

Pacer::Hold Pacer::HoldNow(const PacePolicy& policy, const PaceHistory& history, bool retry) const {
  std::lock_guard lock(mu_);
  Hold hold;
  const int64_t now = clock_.NowMs();
  // The gap the forum named in this run, else the one it named in an earlier run.
  const int64_t gap = gapMs_ > 0 ? gapMs_ : 1000LL * history.forumGapSeconds;
  if (gap > 0) {
    int64_t due = -1;
    if (lastAcceptedMs_ >= 0) {
      due = lastAcceptedMs_ + gap + kGapMarginMs;
    } else if (history.lastReplyAt >= 0) {
      // No reply yet in this program run: the record tells when the forum took the last one.
      due = now + (history.lastReplyAt - wallSeconds_()) * 1000 + gap + kGapMarginMs;
    }
    // A retry follows a reply the forum has just answered: it keeps the gap after that one too.
    if (retry && lastSentMs_ >= 0) due = std::max(due, lastSentMs_ + gap + kGapMarginMs);
    if (due > now) hold.ms = static_cast<int>(std::min<int64_t>(due - now, 2 * 86400 * 1000LL));
  }
  if (outage_.On()) {
    // The forum keeps failing: nothing goes before its doubled wait is out.
    const int64_t release = outage_.ReleaseAtMs(SecondsToMs(policy.intervalSeconds));
    if (release > now) hold.ms = std::max(hold.ms, static_cast<int>(std::min<int64_t>(release - now, INT_MAX)));
    hold.outage = true;
  }
  if (policy.dailyCap > 0 && history.repliesToday >= policy.dailyCap) {
    // Until a second past the next local midnight.
    const int64_t wall = wallSeconds_();
    std::tm next = platform::LocalTime(static_cast<std::time_t>(wall));
    next.tm_mday += 1;
    next.tm_hour = 0;
    next.tm_min = 0;
    next.tm_sec = 1;
    next.tm_isdst = -1;
    const int64_t left = static_cast<int64_t>(std::mktime(&next)) - wall;
    hold.dailyCap = true;
    hold.ms = static_cast<int>(std::clamp<int64_t>(left, 1, 2 * 86400) * 1000);
  }
  return hold;
}

std::optional<Pacer::Wait> Pacer::Next(const PacePolicy& policy, const PaceHistory& history, int atLeastSeconds) {
  if (policy.intervalSeconds <= 0) return std::nullopt;
  int64_t waitMs = SecondsToMs(policy.intervalSeconds);
  if (policy.spreadPercent > 0) {
    const int64_t span = waitMs * std::min(policy.spreadPercent, Setting(SettingId::kSpread).upper) / 100;
    waitMs += static_cast<int64_t>(random_(static_cast<std::size_t>(2 * span + 1))) - span;
  }
  const Hold hold = HoldNow(policy, history);
  const int64_t heldMs = std::max<int64_t>(hold.ms, 1000LL * atLeastSeconds);
  // The day's cap: the wait is until tomorrow, whatever the interval.
  waitMs = hold.dailyCap ? heldMs : std::max(waitMs, heldMs);
  Wait wait;
  wait.seconds = static_cast<int>(std::min<int64_t>((waitMs + 999) / 1000, INT_MAX / 1000));
  wait.dailyCap = hold.dailyCap;
  wait.outage = hold.outage;
  return wait;
}

int Pacer::HourlyCapWait(int cap) {
  std::lock_guard lock(mu_);
  const int64_t now = clock_.NowMs();
  DropOlderThanAnHour(now);
  // The forum counts the replies of the last hour. When this run made `cap`
  // of them, the next goes through once the oldest of those is an hour old;
  // replies the bot did not see may fill the hour too: then a whole hour.
  int64_t waitMs = kHourMs;
  if (cap > 0 && acceptedAt_.size() >= static_cast<std::size_t>(cap))
    waitMs = acceptedAt_[acceptedAt_.size() - cap] + kHourMs - now;
  return static_cast<int>((waitMs + 999) / 1000) + 1;
}

}  // namespace vantrel::bot
