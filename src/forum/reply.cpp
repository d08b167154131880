#include "forum/reply.h"

#include "forum/trouble.h"
#include "net/code_pages.h"
#include "net/http.h"
#include "net/page_text.h"
#include "net/url.h"

#include <algorithm>
#include <cctype>

namespace vantrel::forum {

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

bool ReplyForm::HasFormHash() const {
  if (formhash.empty() || formhash.size() > 32) return false;
  // The unsigned parameter keeps isxdigit defined for bytes above 0x7F, which a scraped value may
  // hold.
  return std::all_of(formhash.begin(), formhash.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

namespace {

// An empty value fails, so a marker missing from the page is not taken for a number. The text is
// never converted, so 20 digits overflow nothing.
bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 20 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The address a form of the page posts to, its "&amp;" undone; empty when the
// page has no form of that id.
std::string FormAction(std::string_view page, std::string_view id) {
  const std::string idAttribute = "id=\"" + std::string(id) + "\"";
  for (std::size_t at = page.find("<form"); at != std::string_view::npos; at = page.find("<form", at + 1)) {
    const std::size_t end = net::TagEnd(page, at);
    if (end == std::string_view::npos) return {};
    const std::string_view tag = page.substr(at, end - 1 - at);
    if (tag.find(idAttribute) == std::string_view::npos) continue;
    const std::size_t action = tag.find("action=\"");
    if (action == std::string_view::npos) return {};
    const std::size_t from = action + 8;
    const std::size_t to = tag.find('"', from);
    if (to == std::string_view::npos) return {};
    std::string address(tag.substr(from, to - from));
    for (std::size_t amp = address.find("&amp;"); amp != std::string::npos; amp = address.find("&amp;", amp + 1))
      address.erase(amp + 1, 4);
    return address;
  }
  return {};
}

}  // namespace

bool ReplyForm::HasThreadNumber() const { return AllDigits(tid); }

bool ReplyForm::Sendable() const { return AllDigits(fid) && HasThreadNumber() && AllDigits(posttime) && HasFormHash(); }

Result<ReplyForm> ReadReplyForm(std::string_view threadAddress) {
  if (threadAddress.empty()) return Why{Why::Kind::kFailed, "no thread address"};
  const net::Response response = net::Send(net::RequestKind::kFetchPage, ThreadAddressBytes(threadAddress));
  const std::string page = PageText(response.body);
  // The forum's trouble, not the thread's page.
  if (std::optional<Why> trouble = TroubleOf(response, page)) return *std::move(trouble);
  if (!response.Completed()) return FailedRequest(response);
  ReplyForm form;
  form.thread = std::string(threadAddress);
  form.gbk = PageIsGbk(net::TextFromBytes(response.body));
  form.tid = Between(page, "tid = parseInt('", "');</script>");
  form.posttime = Between(page, "posttime\" value=\"", "\" />");
  form.formhash = Between(page, "formhash=", "\"");
  form.fid = Between(page, "&fid=", "\"");
  form.minChars = NumberAfter(page, "postminchars = parseInt('");
  form.maxChars = NumberAfter(page, "postmaxchars = parseInt('");
  // The form's own address names the board and the thread it answers; the
  // first "&fid=" of a page may belong to any other link or script.
  if (const std::string action = FormAction(page, "fastpostform"); !action.empty()) {
    form.replyForm = true;
    form.fid = net::QueryValue(action, "fid");
    form.tid = net::QueryValue(action, "tid");
  }
  if ((!form.replyForm || !form.Sendable()) && !page.empty()) {
    form.notice = ClassifyAnswerSituation(page);
    if (form.notice.situation != ReplySituation::kNone) {
      form.noticeWords = ForumWords(page);
    } else if (!form.replyForm && page.find("id=\"lsform\"") != std::string::npos) {
      // The header's sign-in form is a guest's: whoever reads the page is signed out.
      form.notice.situation = ReplySituation::kSignedOut;
    }
  }
  return form;
}

namespace {
ReplyOutcome Answered(std::string_view answer) {
  ReplyOutcome outcome;
  static_cast<AnswerReading&>(outcome) = ReadAnswer(answer);
  return outcome;
}
}  // namespace

ReplyOutcome ClassifyReplyAnswer(std::string_view body, bool gbkPage) { return Answered(AnswerText(body, gbkPage)); }

std::string SentText(std::string_view replyText, bool gbkPage) {
  return ReadBack(MessageBytes(replyText, gbkPage), gbkPage);
}

bool FitsMessageLimits(std::string_view replyText, bool gbkPage, int minChars, int maxChars) {
  // Bytes count, not characters: five Chinese characters are 10 bytes in GBK and 15 in UTF-8, so a
  // minimum of 12 turns down the first and passes the second.
  const std::size_t bytes = MessageBytes(replyText, gbkPage).size();
  return (minChars <= 0 || bytes >= static_cast<std::size_t>(minChars)) &&
         (maxChars <= 0 || bytes <= static_cast<std::size_t>(maxChars));
}

Result<ReplyOutcome> SubmitReply(std::string_view forumBase, const ReplyForm& form, std::string_view replyText) {
  const std::string message = MessageBytes(replyText, form.gbk);
  std::string body = "message=";
  body += net::FormEncodeGbk(message);  // byte by byte, whatever the charset
  body += "&posttime=";
  body += form.posttime;
  body += "&formhash=";
  body += form.formhash;
  body += "&subject=++&connect_publish_t=0";

  net::RequestOptions options;
  options.method = net::Method::kPost;
  options.body = body;
  const net::Response response =
      net::Send(net::RequestKind::kWebRequest, ReplyAddress(forumBase, form.fid, form.tid), options);
  const std::string answer = AnswerText(response.body, form.gbk);
  ReplyOutcome outcome = Answered(answer);
  // What arrived before a transfer broke off still tells, when it holds the forum's phrases.
  if (outcome.phrases == 0) {
    if (std::optional<Why> trouble = TroubleOf(response, answer)) return *std::move(trouble);
  }
  if (!response.Completed() && outcome.phrases == 0) return FailedRequest(response);
  if (answer.empty()) {
    Why empty{Why::Kind::kFailed, "an empty answer (HTTP " + std::to_string(response.status) + ")"};
    empty.afterSending = true;  // it went out, and the forum said nothing of it
    return empty;
  }
  outcome.sent = ReadBack(message, form.gbk);
  return outcome;
}

}  // namespace vantrel::forum
