#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a forum answer says, read in UTF-8 (as charset.h decodes it): the
// fixed phrases of the reply cycle, and beyond them the situation its stock
// texts name and the forum's own words.
namespace vantrel::forum {

// The forum's words on any page that needs a signed-in user (the credit page too).
inline constexpr std::string_view kSignInFirst = "您需要先登录才能继续本操作";

// The fixed phrases the forum's answer to a fast reply is searched for, in
// the order of the search. One answer may hold more than one.
enum class ReplyPhrase {
  kSuccess,      // "回复发布成功"
  kUnknown,      // "无知错误"
  kTooShort,     // "您的帖子小于 10 个字符的限制"
  kNotSignedIn,  // "您尚未登录或完善用户资料"
  kTooSoon,      // "您两次发表间隔少于", whatever gap the forum names
  kClosed,       // "本主题已关闭"
};
inline constexpr ReplyPhrase kReplyPhrases[] = {ReplyPhrase::kSuccess,  ReplyPhrase::kUnknown,
                                                ReplyPhrase::kTooShort, ReplyPhrase::kNotSignedIn,
                                                ReplyPhrase::kTooSoon,  ReplyPhrase::kClosed};
// The phrase as the forum writes it (UTF-8).
std::string_view PhraseText(ReplyPhrase phrase);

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
  kThreadClosed,       // the thread is closed: its page says so in place of the text box
  kHeldForModeration,  // the reply went in, and waits for a moderator
  kTextRefused,        // the text itself was refused (a word, its length)
};

struct AnswerSituation {
  ReplySituation situation = ReplySituation::kNone;
  int number = 0;  // the minutes or the cap the forum named; 0 when it named none
};

// The situation that a UTF-8 answer or page names, by the forum's stock texts.
AnswerSituation ClassifyAnswerSituation(std::string_view utf8);

// What one answer of the forum says.
struct AnswerReading {
  unsigned phrases = 0;       // one bit per ReplyPhrase the answer holds
  int minGapSeconds = 0;      // kTooSoon: the least gap between two posts the forum named; 0 when it named none
  AnswerSituation situation;  // an answer without the phrases: what its stock text names
  std::string words;          // an answer without the phrases: the forum's words (UTF-8)
  // The message limits a refusal names ({'minpostsize':'10','maxpostsize':'10000'}); 0 when it names none.
  int minChars = 0;
  int maxChars = 0;
  bool Has(ReplyPhrase p) const { return (phrases >> static_cast<unsigned>(p)) & 1u; }
};
// Reads a UTF-8 answer: the phrases it holds; an answer without any of them
// is read for its situation and words.
AnswerReading ReadAnswer(std::string_view utf8);

// A number as the forum writes it at `at` of a UTF-8 text: the ASCII or
// full-width digits there, as many as follow.
struct Number {
  bool found = false;   // a digit stands at `at`
  long long value = 0;  // a value above kMaxNumber reads as kMaxNumber + 1
  std::size_t end = 0;  // just past the last digit
};
inline constexpr long long kMaxNumber = 1000000000;
Number NumberAt(std::string_view utf8, std::size_t at);
// The number right after the first `left` (a script's number, a quoted
// value), at most kMaxNumber; 0 when there is none.
int NumberAfter(std::string_view utf8, std::string_view left);

// The text between the first `left` and the next `right` after it; empty
// when either is missing. UTF-8: a match is always a whole character's.
std::string Between(std::string_view utf8, std::string_view left, std::string_view right);

// The longest message the program keeps of a forum's words, in characters.
inline constexpr std::size_t kMaxForumWords = 100;

// What the forum said, as plain text (UTF-8): the message its ajax handler
// is given, else the text run that names the situation, else the answer's
// text without its tags and scripts. Blanks and line breaks collapse into
// one blank; control characters go; entities are decoded; a longer message is
// cut to kMaxForumWords characters and ends in "…".
std::string ForumWords(std::string_view utf8);

// The character an HTML entity at `at` of `t` stands for ("&amp;", "&nbsp;",
// "&#26085;", "&#x65E5;"), appended to `out` in UTF-8; the entity's length in
// bytes, 0 when there is none there (nothing is appended then).
std::size_t DecodeEntity(std::string_view t, std::size_t at, std::string& out);

}  // namespace vantrel::forum
