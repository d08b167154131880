#pragma once

#include "forum/answer.h"
#include "forum/charset.h"
#include "forum/result.h"

#include <string>
#include <string_view>

namespace vantrel::forum {

// The forum's pages are read and its forms sent in the page's code page (GBK
// or UTF-8); what these routines take and give is UTF-8.

// What a thread page gives the fast-reply form and the recommendation. Any
// scraped value may be empty. The board and thread numbers come from the
// fast-reply form's own address where the page has that form.
struct ReplyForm {
  std::string thread;      // the thread address the page was read from, as given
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
// in code page 936, as the program has always sent it. A page of any status
// is read; no value when no page came or the forum's trouble came in its place.
Result<ReplyForm> ReadReplyForm(std::string_view threadAddress);

// What the forum's answer to a fast reply says: the phrases it held, or what
// the forum said instead.
struct ReplyOutcome : AnswerReading {
  std::string sent;  // the reply text as it went out, read back from the page's charset (UTF-8)
};

// The forum's answer to a fast reply, as it came from a page of that
// charset, decoded (AnswerText) and read (ReadAnswer).
ReplyOutcome ClassifyReplyAnswer(std::string_view body, bool gbkPage);

// The reply text as a page of that charset reads it back once sent (UTF-8):
// what the rows show of a reply, whether or not an answer came.
std::string SentText(std::string_view replyText, bool gbkPage);

// True when the text's bytes as the form carries them (MessageBytes) are
// within the forum's limits; a limit of 0 is none.
bool FitsMessageLimits(std::string_view replyText, bool gbkPage, int minChars, int maxChars);

// Posts the fast-reply form for the page's values as the signed-in user and
// classifies the forum's answer. The text goes out whole in the page's
// charset (MessageBytes). No value when the forum's trouble came in place of
// an answer (the form was not taken then, unless it went out and nothing
// answered: Why::afterSending), nor for a transfer that broke off or an empty
// answer; a broken-off transfer whose bytes hold the forum's phrases is no
// sign of trouble.
Result<ReplyOutcome> SubmitReply(std::string_view forumBase, const ReplyForm& form, std::string_view replyText);

}  // namespace vantrel::forum
