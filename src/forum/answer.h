#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a forum answer says beyond the fixed phrases of the reply cycle: the
// forum's own words, and the situation its stock texts name.
namespace vantrel::forum {

// The situations a forum's stock texts name when they refuse or hold a reply.
enum class ReplySituation {
  kNone,               // nothing the program knows: the words alone tell
  kSignedOut,          // the session is gone
  kBanned,             // the account or its address is barred from the site
  kFormHashRefused,    // the form hash was stale or refused
  kChallenge,          // a captcha or a question the program cannot answer
  kNewAccount,         // a new account may not reply yet; `number`: minutes after registration
  kHourlyCap,          // the user group's hourly cap; `number`: replies per hour
  kNoRight,            // the user may not reply in this board
  kThreadGone,         // the thread does not exist (deleted, or under review)
  kHeldForModeration,  // the reply went in, and waits for a moderator
  kTextRefused,        // the text itself was refused (a word, its length)
};

struct AnswerSituation {
  ReplySituation situation = ReplySituation::kNone;
  int number = 0;  // the minutes or the cap the forum named; 0 when it named none
};

// The situation that a UTF-8 answer or page names, by the forum's stock texts.
AnswerSituation ClassifyAnswerSituation(std::string_view utf8);

// The longest message the program keeps of a forum's words, in characters.
inline constexpr std::size_t kMaxForumWords = 100;

// What the forum said, as plain text (UTF-8): the message its ajax handler
// is given, else the text run that names the situation, else the answer's
// text without its tags and scripts. Blanks and line breaks collapse into
// one blank; control characters go; entities are decoded; a longer message is
// cut to kMaxForumWords characters and ends in "…".
std::string ForumWords(std::string_view utf8);

}  // namespace vantrel::forum
