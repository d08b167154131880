#include "bot/sign_in_task.h"

#include "platform/diagnostics.h"

namespace vantrel::bot {

void SignInTask::Reset() {
  state_ = SignInState::kNotApplied;
  draws_ = 0;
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
  // Not applied: the row says why in the forum's words.
  if (answer->Done()) return Row{RowOutcome::kTaskApplied, {}};
  return Row{RowOutcome::kTaskNotApplied, answer->words};
}

std::optional<SignInTask::Row> SignInTask::Drawn(const forum::Result<forum::TaskResult>& answer) {
  if (answer.ok() && answer->outcome == forum::TaskResult::Outcome::kMissing) {
    state_ = SignInState::kNoSuchTask;
    return std::nullopt;
  }
  if (!answer.ok() || !answer->Done()) {
    if (!answer.ok())
      platform::Diagnose("drawing the daily sign-in reward got no answer from the forum (" + answer.why().words + ")");
    ++draws_;
    return std::nullopt;
  }
  state_ = SignInState::kDrawn;
  return Row{RowOutcome::kRewardDrawn, {}};
}

}  // namespace vantrel::bot
