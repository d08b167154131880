#pragma once

#include "bot/events.h"
#include "bot/sign_in_days.h"
#include "forum/operations.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel::bot {

// The daily sign-in task of a forum and a local day: applied for by the
// first cycle that may, its reward drawn after a reply, at most kMostDraws
// times. What it came to is kept in `days`, so another run of the same day
// applies for nothing; a forum with no such task asks again only for
// another task number. It is told the forum's answers and says which row
// each gives; it sends nothing itself. Its state lives where the bot's
// readers find it. Any thread.
class SignInTask {
 public:
  static constexpr int kMostDraws = 5;

  SignInTask(std::atomic<SignInState>& state, std::atomic<int>& draws, SignInDays& days)
      : state_(state), draws_(draws), days_(days) {}

  // The forum, local day ("2027-01-03") and task number the cycles work now;
  // another than before takes what `days` keeps for it.
  void Take(const std::string& forum, const std::string& day, int task);
  void Reset();          // forgets the state in memory: the next Take reads what is kept
  bool Claim();          // true for the one cycle that applies now
  void Unclaim();        // the claiming cycle sent nothing: the next one applies
  bool DrawDue() const;  // applied for, and the draws not used up
  int Task();            // the task number taken: the one applied for and drawn, so its state is kept under it

  // The row of the forum's answer, in its words where it refused; none when no answer came (applied for later).
  struct Row {
    RowOutcome outcome = RowOutcome::kTaskApplied;
    std::string words;
  };
  std::optional<Row> Applied(const forum::Result<forum::TaskResult>& answer);
  std::optional<Row> Drawn(const forum::Result<forum::TaskResult>& answer);

 private:
  void Keep();  // the state as it now is, for the forum and day taken

  std::atomic<SignInState>& state_;
  std::atomic<int>& draws_;
  SignInDays& days_;
  std::mutex mu_;
  bool taken_ = false;  // under mu_, as the three below
  std::string forum_;
  SignInDay day_;
  bool toldUnkept_ = false;
};

}  // namespace vantrel::bot
