#include "bot/answer_table.h"

#include <iterator>

namespace vantrel::bot {

namespace {

using forum::ReplyPhrase;
using S = forum::ReplySituation;
using St = AnswerStep;
using RO = RowOutcome;

// The table, one row per situation. A closed thread reads the same whether
// the answer's phrase or its stock text says so.
const AnswerRule kRules[] = {
    {ReplyPhrase::kSuccess, S::kNone, RO::kReplied, false, false, {St::kCountSuccess}},
    {ReplyPhrase::kUnknown, S::kNone, RO::kUnknownError, true, false, {}},
    {ReplyPhrase::kTooShort, S::kNone, RO::kTooShort, true, false, {St::kRetry}},
    {ReplyPhrase::kNotSignedIn, S::kNone, RO::kNotSignedIn, true, false, {St::kPause}, {}, Notice::kNotSignedIn},
    {ReplyPhrase::kTooSoon, S::kNone, RO::kTooSoon, true, false, {St::kKeepGap}},
    {ReplyPhrase::kClosed, S::kNone, RO::kClosed, true, false, {St::kRecordThread, St::kRetry}, RecordKind::kClosed},
    {{}, S::kNone, RO::kForumRefused, true, true, {}},
    {{}, S::kSignedOut, RO::kNotSignedIn, true, true, {St::kPause}, {}, Notice::kNotSignedIn},
    {{}, S::kBanned, RO::kForumRefused, true, true, {St::kPause}, {}, Notice::kBanned},
    {{},
     S::kFormHashRefused,
     RO::kForumRefused,
     true,
     true,
     {St::kRetryOnce, St::kPause},
     {},
     Notice::kFormHashRefused},
    {{}, S::kChallenge, RO::kForumRefused, true, true, {St::kPause}, {}, Notice::kChallenge},
    {{}, S::kNewAccount, RO::kForumRefused, true, true, {St::kWaitMinutes, St::kPause}, {}, Notice::kNewAccount},
    {{}, S::kHourlyCap, RO::kForumRefused, true, true, {St::kWaitHourly}},
    {{}, S::kNoRight, RO::kForumRefused, true, true, {St::kRecordThread, St::kRetry}, RecordKind::kNoRight},
    {{}, S::kThreadGone, RO::kForumRefused, true, true, {St::kRecordThread, St::kRetry}, RecordKind::kGone},
    {{}, S::kThreadClosed, RO::kClosed, true, false, {St::kRecordThread, St::kRetry}, RecordKind::kClosed},
    {{}, S::kHeldForModeration, RO::kHeldForModeration, false, true, {St::kCountHeld}},
    {{}, S::kTextRefused, RO::kForumRefused, true, true, {St::kRetryOtherText}},
};
static_assert(std::size(kRules) == std::size(forum::kReplyPhrases) + 12, "a row for every phrase and situation");

const AnswerRule& RuleOf(std::optional<ReplyPhrase> phrase, S situation) {
  for (const AnswerRule& rule : kRules) {
    if (rule.phrase == phrase && (phrase || rule.situation == situation)) return rule;
  }
  return kRules[std::size(forum::kReplyPhrases)];  // words the program knows nothing of
}

}  // namespace

std::vector<const AnswerRule*> RulesFor(const forum::AnswerReading& answer) {
  std::vector<const AnswerRule*> rules;
  for (const ReplyPhrase p : forum::kReplyPhrases) {
    if (answer.Has(p)) rules.push_back(&RuleOf(p, S::kNone));
  }
  if (rules.empty()) rules.push_back(&RuleOf({}, answer.situation.situation));
  return rules;
}

bool Has(const AnswerRule& rule, AnswerStep step) {
  for (const AnswerStep s : rule.steps) {
    if (s == step) return true;
  }
  return false;
}

}  // namespace vantrel::bot
