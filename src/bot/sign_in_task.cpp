#include "bot/sign_in_task.h"

#include "platform/diagnostics.h"

namespace vantrel::bot {

void SignInTask::Take(const std::string& forum, const std::string& day, int task) {
  std::lock_guard lock(mu_);
  if (taken_ && forum == forum_ && day == day_.day && task == day_.task) return;
  taken_ = true;
  forum_ = forum;
  day_ = SignInDay{day, task};
  const std::optional<SignInDay> kept = days_.Of(forum);
  // A task the forum does not have stays missing on the days after, until another is named.
  const bool holds = kept && kept->task == task && (kept->day == day || kept->state == SignInState::kNoSuchTask);
  state_ = holds ? kept->state : SignInState::kNotApplied;
  draws_ = holds ? kept->draws : 0;
}

int SignInTask::Task() {
  std::lock_guard lock(mu_);
  return day_.task;
}

void SignInTask::Reset() {
  std::lock_guard lock(mu_);
  taken_ = false;
  state_ = SignInState::kNotApplied;
  draws_ = 0;
}

void SignInTask::Keep() {
  std::lock_guard lock(mu_);
  if (!taken_) return;
  day_.state = state_.load();
  day_.draws = draws_.load();
  const std::string failure = days_.Keep(forum_, day_);
  if (failure.empty() || toldUnkept_) return;
  toldUnkept_ = true;
  platform::Diagnose("the daily sign-in task's state was not kept on the disk (" + failure +
                     "); it holds for this run");
}

bool SignInTask::Claim() {
  SignInState expected = SignInState::kNotApplied;
  return state_.compare_exchange_strong(expected, SignInState::kApplied);
}

void SignInTask::Unclaim() { state_ = SignInState::kNotApplied; }

bool SignInTask::DrawDue() const { return state_.load() == SignInState::kApplied && draws_.load() < kMostDraws; }

std::optional<SignInTask::Row> SignInTask::Applied(const forum::Result<forum::TaskResult>& answer) {
  if (!answer.ok()) {
    // No answer uses nothing up: the next cycle applies again, once the forum answers.
    state_ = SignInState::kNotApplied;
    platform::Diagnose("the daily sign-in task got no answer from the forum (" + answer.why().words +
                       "); it is applied for later");
    return std::nullopt;
  }
  // A task the forum does not have is never drawn.
  state_ = answer->outcome == forum::TaskResult::Outcome::kMissing ? SignInState::kNoSuchTask : SignInState::kApplied;
  Keep();
  // Not applied: the row says why in the forum's words.
  if (answer->Done()) return Row{RowOutcome::kTaskApplied, {}};
  return Row{RowOutcome::kTaskNotApplied, answer->words};
}

std::optional<SignInTask::Row> SignInTask::Drawn(const forum::Result<forum::TaskResult>& answer) {
  if (answer.ok() && answer->outcome == forum::TaskResult::Outcome::kMissing) {
    state_ = SignInState::kNoSuchTask;
    Keep();
    return std::nullopt;
  }
  if (!answer.ok() || !answer->Done()) {
    if (!answer.ok())
      platform::Diagnose("drawing the daily sign-in reward got no answer from the forum (" + answer.why().words + ")");
    ++draws_;
    Keep();
    return std::nullopt;
  }
  state_ = SignInState::kDrawn;
  Keep();
  return Row{RowOutcome::kRewardDrawn, {}};
}

}  // namespace vantrel::bot
