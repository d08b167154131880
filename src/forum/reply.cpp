#include "forum/reply.h"

#include "net/http.h"
#include "net/text.h"

namespace vantrel::forum {

using net::TextBetween;

namespace {

// The fast-reply address for the scraped board and thread numbers.
std::string ReplyAddress(std::string_view forumBase, std::string_view fid, std::string_view tid) {
  std::string address(forumBase);
  address += "/forum.php?mod=post&action=reply&fid=";
  address += fid;
  address += "&tid=";
  address += tid;
  // The address ends in a blank; it travels with the request.
  address += "&extra=page=1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1 ";
  return address;
}

}  // namespace

bool PageIsGbk(std::string_view page) { return TextBetween(page, "charset=", "\" />") == "gbk"; }

bool ReplyForm::HasFormHash() const {
  if (formhash.empty() || formhash.size() > 32) return false;
  for (const unsigned char c : formhash) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

ReplyForm ReadReplyForm(std::string_view threadAddress) {
  const net::Response response = net::Send(net::RequestKind::kFetchPage, threadAddress);
  const std::string page = net::TextFromBytes(response.body);
  ReplyForm form;
  form.thread = std::string(threadAddress);
  form.pageRead = response.Completed() && !threadAddress.empty();
  form.tid = TextBetween(page, "tid = parseInt('", "');</script>");
  form.posttime = TextBetween(page, "posttime\" value=\"", "\" />");
  form.formhash = TextBetween(page, "formhash=", "\"");
  form.fid = TextBetween(page, "&fid=", "\"");
  form.gbk = PageIsGbk(page);
  return form;
}

std::string SubmitReply(std::string_view forumBase, const ReplyForm& form, std::string_view replyText) {
  std::string body = "message=";
  body += form.gbk ? net::FormEncodeGbk(replyText) : net::FormEncodeUtf8(replyText);
  body += "&posttime=";
  body += form.posttime;
  body += "&formhash=";
  body += form.formhash;
  body += "&subject=++&connect_publish_t=0";

  const std::string answer =
      net::TextFromBytes(net::WebRequest(ReplyAddress(forumBase, form.fid, form.tid), net::kMethodPost, body));
  return form.gbk ? answer : net::PercentDecodeUtf8(answer);
}

std::string PostReply(std::string_view forumBase, std::string_view threadAddress, std::string_view replyText) {
  return SubmitReply(forumBase, ReadReplyForm(threadAddress), replyText);
}

}  // namespace vantrel::forum
