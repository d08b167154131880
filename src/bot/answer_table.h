#pragma once

#include "bot/events.h"
#include "bot/reply_record.h"
#include "forum/answer.h"

#include <array>
#include <optional>
#include <vector>

namespace vantrel::bot {

// One step of what the run does after an answer. The steps of a row run in
// order; a step that may not apply (kRetryOnce, kWaitMinutes) ends the
// sequence when it applies and passes on to the next step when it does not.
enum class AnswerStep {
  kNone,
  kRecordThread,    // the record keeps the thread as the row's record says, before any retry picks
  kCountSuccess,    // the counts, the row, the sign-in reward and the recommendation of a success
  kCountHeld,       // held for moderation: a reply all the same, counted apart, neither success nor error
  kKeepGap,         // the least gap the forum named is kept from now on
  kRetry,           // at once, another thread
  kRetryOtherText,  // at once, with another text than the one refused
  kRetryOnce,       // at once, unless the answer before was the same refusal
  kWaitMinutes,     // hold the next reply back the minutes the forum named, unless they are too many
  kWaitHourly,      // hold the next reply back until the forum's hourly cap lets one through
  kPause,           // the run pauses with the row's notice
};

// What the run makes of one situation an answer shows.
struct AnswerRule {
  std::optional<forum::ReplyPhrase> phrase;                        // a fixed phrase the answer holds; else:
  forum::ReplySituation situation = forum::ReplySituation::kNone;  // what an answer without them names
  RowOutcome status = RowOutcome::kForumRefused;                   // the row's status
  bool error = true;                                               // the row counts as an error
  bool words = false;                                              // the row (and the notice) quote the forum's words
  std::array<AnswerStep, 2> steps{};
  RecordKind record = RecordKind::kReplied;  // kRecordThread: what the record keeps
  Notice notice = Notice::kNotSignedIn;      // kPause: what the user is told
};

// The rules for what an answer says, in the order the run takes them up:
// one for each fixed phrase it holds, in the phrases' order; an answer
// without them, the one of its situation.
std::vector<const AnswerRule*> RulesFor(const forum::AnswerReading& answer);

// A rule's steps include `step`.
bool Has(const AnswerRule& rule, AnswerStep step);

}  // namespace vantrel::bot
