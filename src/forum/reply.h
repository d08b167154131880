#pragma once

#include <string>
#include <string_view>

namespace vantrel::forum {

// True only when the page's charset text is exactly "gbk".
bool PageIsGbk(std::string_view page);

// What a thread page gives the fast-reply form. Any scraped value may be empty.
struct ReplyForm {
  std::string thread;     // the thread address the page was read from
  bool pageRead = false;  // the page request completed (whatever its status)
  std::string tid;
  std::string posttime;
  std::string formhash;
  std::string fid;
  bool gbk = false;
  // A form hash as the forum writes it: 1 to 32 ASCII letters and digits.
  bool HasFormHash() const;
};

// Reads the thread page and scrapes the form's values.
ReplyForm ReadReplyForm(std::string_view threadAddress);

// Posts the fast-reply form for the page's values as the signed-in user and
// returns the forum's answer in code page 936 (empty when none came).
std::string SubmitReply(std::string_view forumBase, const ReplyForm& form, std::string_view replyText);

// Both steps: reads the page, then posts whatever it gave.
std::string PostReply(std::string_view forumBase, std::string_view threadAddress, std::string_view replyText);

}  // namespace vantrel::forum
