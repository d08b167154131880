#pragma once

#include "forum/operations.h"

#include <cstdint>
#include <string>

namespace vantrel::bot {

// What the wait label says.
enum class WaitStatus {
  kCountdown,          // seconds until the next reply (below 0 while no reply comes)
  kPosting,            // a reply cycle is under way
  kPaused,             // paused by the user, or by the bot itself
  kResting,            // resting after so many replies
  kAllReplied,         // 回帖不重复: every thread of the list has its reply; paused
  kNoThreadLeft,       // every thread of the list is replied to or will never take a reply; paused
  kDailyCap,           // today's replies reached the user's daily cap: the next comes tomorrow
  kNoThreads,          // the thread list is empty
  kNoTexts,            // there are no reply texts
  kNoTextFits,         // no reply text is within the forum's message limits; paused
  kReadingBoards,      // the list is used up: the boards are read for new threads
  kWaitingForThreads,  // the boards gave no thread to reply to: read again in a while (等待新帖)
};
struct Wait {
  WaitStatus status = WaitStatus::kCountdown;
  int seconds = 0;  // kCountdown only
  bool operator==(const Wait&) const = default;
};

// What the window's caption says of the run.
enum class RunCaption {
  kGoingOn,    // the guard restarted a slow cycle's timers, or a rest ended
  kCycleDone,  // a cycle re-armed the timers
  kResting,
  kPaused,
  kHeldBack,   // the forum allows no reply for a while: the countdown waits for it
  kDailyCap,   // today's replies reached the user's daily cap: waiting for tomorrow
  kForumDown,  // the forum keeps failing: the countdown waits it out
};

// What a log row records.
enum class RowOutcome {
  kPending,                // a reply that went through; its recommendation is on its way
  kReplied,                // the forum accepted the reply
  kRepliedAndRecommended,  // and the forum counted the thread's recommendation
  kRecommendedBefore,      // the reply went through; the account had recommended the thread before
  kNotRecommended,         // the reply went through; the recommendation did not, for the words given
  kUnknownError,           // the forum's refusals, by their phrases
  kTooShort,
  kNotSignedIn,
  kTooSoon,
  kClosed,
  kForumRefused,       // an answer without the fixed phrases: the forum's words tell
  kHeldForModeration,  // the reply went in and waits for a moderator: neither success nor error
  kGivenUp,            // a newer cycle took over while this one waited
  kNoThreadPage,       // the thread page could not be read: nothing was posted
  kNoReplyForm,        // the page held no reply form: nothing was posted
  kForumError,         // the forum answered that it is in trouble, in the words given: nothing was posted
  kUnreachable,        // nothing answered (refused, no such host, no secure connection, a timeout): nothing was posted
  kMaybeSent,          // the reply went out and no answer came: it may have been taken; neither success nor error
  kNoAnswer,           // the reply got no answer to read, for the reason given
  kTaskApplied,        // the daily sign-in task: applied
  kTaskNotApplied,     // not applied; the words are the forum's, when it answered
  kRewardDrawn,
};

// One row of the log: the address it concerns, the reply text (empty for
// the sign-in task's rows), its outcome and, where the forum's own words
// name the outcome, those words. Texts are UTF-8.
struct LogRow {
  std::string address;
  std::string text;
  RowOutcome outcome = RowOutcome::kPending;
  std::string words = {};
  int seconds = 0;  // kTooSoon: the least gap between posts the forum named; 0 when it named none
};
using RowId = uint64_t;

// What the bot tells the user beside the labels.
enum class Notice {
  kNotSignedIn,   // the forum says the user is not signed in; the bot paused
  kAllReplied,    // every thread has its reply; the bot paused
  kNoThreadLeft,  // no thread of the list can take a reply; the bot paused
  kNoTextFits,    // no reply text is within the forum's message limits; the bot paused
  // The forum refuses every reply for now, in the words the message quotes; the bot paused.
  kBanned,           // the account (or its address) is barred
  kChallenge,        // a captcha or question the program cannot answer
  kNewAccount,       // the account is too new to reply, for a long while yet
  kFormHashRefused,  // the reply form refused twice in a row, each time from a fresh page
  // The forum asks for a longer gap between posts than the interval: the bot keeps to it. Told once.
  kForumPace,
};
struct Message {
  Notice notice = Notice::kNotSignedIn;
  std::string words = {};  // the forum's words it quotes, UTF-8; may be empty
  int seconds = 0;         // kForumPace: the gap the forum asks for
};

// Why a run ended, or waits for what only the user can give. The window
// says it in its own way (a notice, a message box, the wait label); a run
// without the window ends on each and says why.
enum class RunEnd {
  kPaused,        // 暂停, or the program's end
  kNotSignedIn,   // the forum says nobody is signed in (the message says it)
  kForumStopped,  // the forum refuses every reply for now: a ban, a challenge, a new account, the form hash
  kAllReplied,    // every thread of the list has its reply (回帖不重复)
  kNoThreadLeft,  // no thread of the list can take a reply
  kNoTextFits,    // no reply text is within the forum's message limits
  // The run goes on, waiting:
  kNoThreads,  // for a thread list (it is empty, and no boards refill it)
  kNoTexts,    // for reply texts
  kDailyCap,   // for tomorrow: today's replies reached the user's daily cap
};
struct Ending {
  RunEnd reason = RunEnd::kPaused;
  Message message = {};  // the notice that goes with it, where there is one
  bool operator==(const Ending& other) const { return reason == other.reason; }
};

// Where the bot reports what happened. Calls come from any of the bot's
// threads, in the order things happened, while the bot holds its lock: an
// observer queues them and returns, and never calls back into the bot from
// inside a call. The events of one step of the bot come together; StepDone
// follows them, without the lock. No call waits for the user.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void RunningChanged(bool running) = 0;  // 启动 off and 暂停 on while running
  virtual void WaitChanged(Wait wait) = 0;
  virtual void CaptionChanged(RunCaption caption) = 0;
  virtual void SuccessCountsChanged(int total, int current) = 0;
  virtual void ErrorCountChanged(int errors) = 0;
  virtual void HeldCountChanged(int held) = 0;  // replies held for moderation
  virtual void RowAdded(RowId row, const LogRow& content) = 0;
  // The later outcome of a kPending row, with the forum's words where they name it.
  virtual void RowFinished(RowId row, RowOutcome outcome, const std::string& words) = 0;
  virtual void AccountReading() = 0;  // money and points are being read afresh
  virtual void AccountRead(const forum::AccountPanel& panel) = 0;
  virtual void Notify(const Message& message) = 0;  // a notice by the tray icon; returns at once
  // The run ended, or waits for the user, and why: in the step that paused
  // the bot, after RunningChanged(false). A stop the forum made comes with
  // its message; the window shows the tray's notice and then a message box
  // with OK. Queued like any other event: the call returns at once, and the
  // bot does not wait for the box to close.
  virtual void RunEnded(const Ending& ending) = 0;
  // The thread list as the run read it from the boards, UTF-8 with "\r\n"
  // between lines: the window shows it and keeps it as an edited list.
  virtual void ThreadListRead(const std::string& list) { (void)list; }
  // The events of a step are all in: a good moment to show them.
  virtual void StepDone() {}
};

}  // namespace vantrel::bot
