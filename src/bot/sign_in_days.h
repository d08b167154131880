#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vantrel::bot {

// Where the daily sign-in task stands.
enum class SignInState {
  kNotApplied,  // not applied for yet
  kApplied,     // applied for (or being applied for): the reward is drawn after a reply
  kDrawn,       // the reward is drawn
  kNoSuchTask,  // the forum has no such task: nothing is drawn
};

// What a forum's daily sign-in task came to on one local day.
struct SignInDay {
  std::string day;  // "2027-01-03"
  int task = 0;     // the task number it was for
  SignInState state = SignInState::kNotApplied;
  int draws = 0;  // draws that gave no reward
  bool operator==(const SignInDay&) const = default;
};

// The sign-in task's day of each forum (by its forum::ForumKeyOf key), kept
// across runs so that the task is applied for once a day, however often the
// program starts. One line a forum in a file of the user's:
//   forum.example.com <tab> 2027-01-03 <tab> 7 <tab> applied <tab> 0
// The whole file is written beside its place and then moved over it, so a
// kill leaves the old file or the new one. Any thread may use it.
class SignInDays {
 public:
  // An empty path keeps the days in memory only.
  explicit SignInDays(std::string path = {});
  SignInDays(const SignInDays&) = delete;
  SignInDays& operator=(const SignInDays&) = delete;

  // Reads the file; a missing one holds no day, and a line it cannot read
  // is left out (that forum starts afresh). Empty when all went well, else
  // why the file could not be read.
  std::string Load();
  std::optional<SignInDay> Of(const std::string& forum) const;
  // Keeps the forum's day in memory and then on the disk. Empty when it
  // reached the disk, else why not (the day still holds for this run).
  std::string Keep(const std::string& forum, const SignInDay& day);

 private:
  const std::string path_;
  mutable std::mutex mu_;
  std::map<std::string, SignInDay> days_;
};

}  // namespace vantrel::bot
