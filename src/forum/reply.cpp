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

std::string PostReply(std::string_view forumBase, std::string_view threadAddress, std::string_view replyText) {
  const std::string page = net::TextFromBytes(net::FetchPage(threadAddress));
  const std::string tid = TextBetween(page, "tid = parseInt('", "');</script>");
  const std::string posttime = TextBetween(page, "posttime\" value=\"", "\" />");
  const std::string formhash = TextBetween(page, "formhash=", "\"");
  const std::string fid = TextBetween(page, "&fid=", "\"");
  const std::string address = ReplyAddress(forumBase, fid, tid);
  const bool gbk = PageIsGbk(page);

  std::string body = "message=";
  body += gbk ? net::FormEncodeGbk(replyText) : net::FormEncodeUtf8(replyText);
  body += "&posttime=";
  body += posttime;
  body += "&formhash=";
  body += formhash;
  body += "&subject=++&connect_publish_t=0";

  const std::string answer = net::TextFromBytes(net::WebRequest(address, net::kMethodPost, body));
  return gbk ? answer : net::PercentDecodeUtf8(answer);
}

}  // namespace vantrel::forum
