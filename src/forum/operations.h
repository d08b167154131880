#pragma once

#include "forum/reply.h"

#include <chrono>
#include <string>
#include <string_view>

namespace vantrel::forum {

// What became of a recommendation.
struct Recommendation {
  enum class Outcome {
    kNotSent,   // the thread page gave no thread number or no form hash: nothing went out
    kNoAnswer,  // the recommend call got no answer
    kAnswered,
  };
  Outcome outcome = Outcome::kNotSent;
  std::string answer;   // the forum's answer, decoded by the page's charset
  std::string failure;  // why no answer came
};

// Supports one thread as the signed-in user with what its page gave (the
// page read of a reply, ReadReplyForm). A page that never came, or one
// without a thread number or form hash, sends nothing.
Recommendation SendRecommendation(std::string_view forumBase, const ReplyForm& page);

// The five values of the account panel as the forum's credit page gives them,
// each cut to what a label shows (kMaxPanelValue bytes of the forum's code
// page, whole characters); each is empty when the page lacks its markers
// (signed out, or no answer).
struct AccountPanel {
  std::string name;
  std::string money;
  std::string points;
  std::string toNextLevel;  // points still needed for the next level
  std::string level;
};
AccountPanel ReadAccountPanel(std::string_view forumBase);
// What the page holds between the markers is the forum's to choose: a label shows a sane length of it.
inline constexpr std::size_t kMaxPanelValue = 48;

// The version that the maker's update page names; empty when the page names
// none (the site unreachable or too slow for the deadline, or the markers
// gone). The maker's site is not the forum: the request carries no cookie.
std::string PublishedVersion(std::string_view makerSite,
                             std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));
// This program's version, the one the update check compares.
inline constexpr std::string_view kVersion = VANTREL_VERSION;
// True when the update page names a version, and another than this program's.
bool IsAnotherVersion(std::string_view publishedVersion);

// What became of a step of the daily sign-in task.
struct TaskResult {
  enum class Outcome {
    kDone,      // the forum said the step succeeded
    kRefused,   // the forum answered without saying so
    kNoAnswer,  // no answer came
  };
  Outcome outcome = Outcome::kNoAnswer;
  std::string failure;  // why no answer came
  bool Done() const { return outcome == Outcome::kDone; }
};
// Apply: "任务申请成功" in the answer. Draw: "任务已成功完成".
TaskResult ApplySignInTask(std::string_view forumBase);
TaskResult DrawSignInReward(std::string_view forumBase);

// The address the log rows of both task steps show.
std::string SignInTaskAddress(std::string_view forumBase);

}  // namespace vantrel::forum
