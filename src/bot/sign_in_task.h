#pragma once

#include "bot/events.h"
#include "forum/operations.h"

#include <atomic>
#include <optional>
#include <string>

namespace vantrel::bot {

// Where the daily sign-in task stands; once per program run.
enum class SignInState {
  kNotApplied,  // not applied for yet
  kApplied,     // applied for (or being applied for): the reward is drawn after a reply
  kDrawn,       // the reward is drawn
  kNoSuchTask,  // the forum has no such task: nothing is drawn
};

// The daily sign-in task of a program run: applied for by the first cycle
// that may, its reward drawn after a reply, at most kMostDraws times. It is
// told the forum's answers and says which row each gives; it sends nothing
// itself. Its state lives where the bot's readers find it. Any thread.
class SignInTask {
 public:
  static constexpr int kMostDraws = 5;

  SignInTask(std::atomic<SignInState>& state, std::atomic<int>& draws) : state_(state), draws_(draws) {}

  void Reset();          // a new program run, or another task named: not applied for yet
  bool Claim();          // true for the one cycle that applies now
  void Unclaim();        // the claiming cycle sent nothing: the next one applies
  bool DrawDue() const;  // applied for, and the draws not used up

  // The row of the forum's answer, in its words where it refused; none when no answer came (applied for later).
  struct Row {
    RowOutcome outcome = RowOutcome::kTaskApplied;
    std::string words;
  };
  std::optional<Row> Applied(const forum::Result<forum::TaskResult>& answer);
  std::optional<Row> Drawn(const forum::Result<forum::TaskResult>& answer);

 private:
  std::atomic<SignInState>& state_;
  std::atomic<int>& draws_;
};

}  // namespace vantrel::bot
