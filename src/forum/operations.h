#pragma once

#include "forum/reply.h"
#include "forum/result.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::forum {

// What became of a recommendation.
struct Recommendation {
  enum class Outcome {
    kNotSent,  // the thread page gave no thread number or no form hash: nothing went out
    kAnswered,
  };
  Outcome outcome = Outcome::kNotSent;
  // What an answer says of the thread's recommendation.
  enum class Verdict {
    kCounted,  // the forum counted it
    kBefore,   // the account had recommended the thread before
    kRefused,  // anything else: the forum's words tell
  };
  Verdict verdict = Verdict::kRefused;
  std::string answer;  // the forum's answer, decoded by the page's charset
  std::string words;   // kRefused and kBefore: the forum's words (UTF-8)
};
// What a recommend answer (UTF-8) says: counted when it holds the count's
// "+1" or a success, before when it says the thread was recommended already.
Recommendation::Verdict RecommendVerdict(std::string_view answerUtf8);

// Supports one thread as the signed-in user with what its page gave (the
// page read of a reply, ReadReplyForm). A page without a thread number or
// form hash sends nothing. An answer of any status is the forum's.
Result<Recommendation> SendRecommendation(std::string_view forumBase, const ReplyForm& page);

// The five values of the account panel as the forum's credit page gives them,
// each cut to what a label shows (kMaxPanelValue bytes as the forum's code
// page counts them, whole characters); each is empty when the page lacks its
// markers (signed out, say).
struct AccountPanel {
  std::string name;
  std::string money;
  std::string points;
  std::string toNextLevel;  // points still needed for the next level
  std::string level;        // the level or user group, without the page's label
  // The page names no next level, nor does the forum's user-group page: the
  // forum does not say what the next level needs.
  bool toNextLevelUnknown = false;
  bool signedOut = false;  // the forum says nobody is signed in
};
// The credit page; where it does not state the points to the next level, the
// forum's user-group page, whose table gives each group's upper bound. A
// credit page of any status is read.
Result<AccountPanel> ReadAccountPanel(std::string_view forumBase);
// The points a user-group page (UTF-8) names as the upper bound of the
// group, -1 when it names none.
long GroupUpperBound(std::string_view userGroupPage, std::string_view group);
// What the page holds between the markers is the forum's to choose: a label shows a sane length of it.
inline constexpr std::size_t kMaxPanelValue = 48;

// The version that the maker's update page names; empty when the page names
// none (its markers gone); no value when the site is unreachable or too slow
// for the deadline. The maker's site is not the forum: the request carries no cookie.
Result<std::string> PublishedVersion(std::string_view makerSite,
                                     std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));
// This program's version, the one the update check compares.
inline constexpr std::string_view kVersion = VANTREL_VERSION;
// True when the update page names a version, and another than this program's.
bool IsAnotherVersion(std::string_view publishedVersion);

// What became of a step of the daily sign-in task.
struct TaskResult {
  enum class Outcome {
    kDone,     // the forum said the step succeeded
    kRefused,  // the forum answered without saying so
    kMissing,  // the forum says the task does not exist
  };
  Outcome outcome = Outcome::kRefused;
  std::string words;  // kRefused and kMissing: what the forum said (UTF-8)
  bool Done() const { return outcome == Outcome::kDone; }
};
// The task's number when the user names none: the forum's usual sign-in task.
inline constexpr int kDefaultSignInTask = 5;
// Apply: "任务申请成功" in the answer (in what arrived of it, too). Draw: "任务已成功完成".
Result<TaskResult> ApplySignInTask(std::string_view forumBase, int taskId = kDefaultSignInTask);
Result<TaskResult> DrawSignInReward(std::string_view forumBase, int taskId = kDefaultSignInTask);

// A task the forum lists on its task page, to be applied for by its number.
struct ForumTask {
  int id = 0;
  std::string name;  // UTF-8
  bool operator==(const ForumTask&) const = default;
};
// The tasks of the forum's list page; empty when it lists none.
Result<std::vector<ForumTask>> ReadTaskList(std::string_view forumBase);
// The tasks a task list page (UTF-8) links to for applying, in order, each once.
std::vector<ForumTask> TasksOfPage(std::string_view pageUtf8);

// The address the log rows of both task steps show.
std::string SignInTaskAddress(std::string_view forumBase);

}  // namespace vantrel::forum
