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

// Each phrase as the forum writes it, in code page 936, in the order of ReplyPhrase.
const std::string (&PhraseTexts())[std::size(kReplyPhrases)] {
  static const std::string texts[] = {net::Cp("回复发布成功"),
                                      net::Cp("无知错误"),
                                      net::Cp("您的帖子小于 10 个字符的限制"),
                                      net::Cp("您尚未登录或完善用户资料"),
                                      net::Cp("您两次发表间隔少于"),
                                      net::Cp("本主题已关闭")};
  return texts;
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
  const net::Response response = net::Send(net::RequestKind::kFetchPage, net::Utf8ToCp936(threadAddress));
  const std::string page = net::TextFromBytes(response.body);
  ReplyForm form;
  form.thread = std::string(threadAddress);
  form.pageRead = response.Completed() && !threadAddress.empty();
  form.tid = TextBetween(page, "tid = parseInt('", "');</script>");
  form.posttime = TextBetween(page, "posttime\" value=\"", "\" />");
  form.formhash = TextBetween(page, "formhash=", "\"");
  form.fid = TextBetween(page, "&fid=", "\"");
  form.gbk = PageIsGbk(page);
  if (!form.HasFormHash() && !page.empty()) {
    const std::string utf8 = form.gbk ? net::Cp936ToUtf8(page) : std::string(page);
    form.notice = ClassifyAnswerSituation(utf8);
    if (form.notice.situation != ReplySituation::kNone) form.noticeWords = ForumWords(utf8);
  }
  return form;
}

std::string AnswerText(std::string_view body, bool gbkPage) {
  const std::string answer = net::TextFromBytes(body);
  return gbkPage ? answer : net::PercentDecodeUtf8(answer);
}

ReplyOutcome ClassifyReplyAnswer(std::string_view answer) {
  ReplyOutcome outcome;
  outcome.answered = true;
  for (const ReplyPhrase p : kReplyPhrases) {
    if (net::FindText(answer, PhraseTexts()[static_cast<unsigned>(p)]) != -1)
      outcome.phrases |= 1u << static_cast<unsigned>(p);
  }
  if (outcome.phrases == 0) {
    const std::string utf8 = net::Cp936ToUtf8(answer);
    outcome.situation = ClassifyAnswerSituation(utf8);
    outcome.words = ForumWords(utf8);
  }
  return outcome;
}

ReplyOutcome SubmitReply(std::string_view forumBase, const ReplyForm& form, std::string_view replyText) {
  const std::string text = net::Utf8ToCp936(replyText);
  std::string body = "message=";
  body += form.gbk ? net::FormEncodeGbk(text) : net::FormEncodeUtf8(text);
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
  ReplyOutcome outcome = ClassifyReplyAnswer(answer);
  if (!response.Completed()) {
    outcome.answered = false;
    outcome.failure = response.error.empty() ? "no answer" : response.error;
  } else if (answer.empty()) {
    outcome.answered = false;
    outcome.failure = "an empty answer (HTTP " + std::to_string(response.status) + ")";
  }
  return outcome;
}

}  // namespace vantrel::forum
