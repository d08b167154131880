#pragma once

#include "forum/answer.h"

#include <string>
#include <string_view>

namespace vantrel::forum {

// True only when the page's charset text is exactly "gbk".
bool PageIsGbk(std::string_view page);

// The forum's pages are read and its forms sent in the page's code page (GBK
// or UTF-8); what these routines take and give is UTF-8.

// What a thread page gives the fast-reply form and the recommendation. Any
// scraped value may be empty. The board and thread numbers come from the
// fast-reply form's own address where the page has that form.
struct ReplyForm {
  std::string thread;      // the thread address the page was read from, as given
  bool pageRead = false;   // the page request completed (whatever its status)
  bool replyForm = false;  // the page holds the fast-reply form
  std::string tid;
  std::string posttime;
  std::string formhash;
  std::string fid;
  bool gbk = false;
  // The least and most bytes of a message in the page's charset, as the
  // page's fast-reply script states them; 0 when it states none.
  int minChars = 0;
  int maxChars = 0;
  // A page that cannot be answered may say why (signed out, the thread gone):
  // what its stock text names, in its words.
  AnswerSituation notice;
  std::string noticeWords;
  // A form hash as the forum writes it: 1 to 32 hex digits.
  bool HasFormHash() const;
  // A thread number of digits.
  bool HasThreadNumber() const;
  // Every value the reply puts on the wire is well formed: board, thread and
  // post time digits, the form hash hex. Nothing else is sent.
  bool Sendable() const;
};

// Reads the thread page and scrapes the form's values. The address goes out
// in code page 936, as the program has always sent it.
ReplyForm ReadReplyForm(std::string_view threadAddress);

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

// What became of a fast reply: whether an answer came, which phrases it
// held, and for an answer that held none, what the forum said.
struct ReplyOutcome {
  bool answered = false;      // false: no answer came, for the reason in `failure`
  std::string failure;        // the transport's reason; empty when an answer came
  unsigned phrases = 0;       // one bit per ReplyPhrase the answer holds
  int minGapSeconds = 0;      // kTooSoon: the least gap between two posts the forum named; 0 when it named none
  AnswerSituation situation;  // an answer without the phrases: what its stock text names
  std::string words;          // an answer without the phrases: the forum's words (UTF-8)
  std::string sent;           // the reply text as it went out, read back from the page's charset (UTF-8)
  // The message limits a refusal names ({'minpostsize':'10','maxpostsize':'10000'}); 0 when it names none.
  int minChars = 0;
  int maxChars = 0;
  bool Has(ReplyPhrase p) const { return (phrases >> static_cast<unsigned>(p)) & 1u; }
};

// An answer's text as the forum meant it, in code page 936: a GBK thread
// page's answers as they came, any other page's percent-decoded from UTF-8.
std::string AnswerText(std::string_view body, bool gbkPage);

// The phrases an answer holds, as an answered outcome; an answer without any
// of them is read for its situation and words. The answer is code page 936
// text, as the forum's answer is once decoded by the page's charset.
ReplyOutcome ClassifyReplyAnswer(std::string_view answer);

// The reply text as the form carries it in the page's charset: to a UTF-8
// page its UTF-8 bytes, to a GBK page its code page 936 bytes with "&#N;" for
// each character GBK lacks, as a browser's form sends it.
std::string MessageBytes(std::string_view replyText, bool gbkPage);
// True when the text's bytes as the form carries them (MessageBytes) are
// within the forum's limits; a limit of 0 is none.
bool FitsMessageLimits(std::string_view replyText, bool gbkPage, int minChars, int maxChars);

// Posts the fast-reply form for the page's values as the signed-in user and
// classifies the forum's answer. The text goes out whole in the page's
// charset (MessageBytes). A transfer that breaks off is classified by what
// arrived before, and reported as no answer; so is an empty answer.
ReplyOutcome SubmitReply(std::string_view forumBase, const ReplyForm& form, std::string_view replyText);

}  // namespace vantrel::forum
