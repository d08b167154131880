#include "forum/reply.h"

#include "net/http.h"
#include "net/text.h"

#include <algorithm>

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

// The seconds named after "您两次发表间隔少于", blanks (ASCII or full-width)
// and digits (ASCII or full-width) as the forum writes them; 0 when none.
int GapSecondsAfter(std::string_view answer, int phraseAt) {
  const std::string fullBlank = net::Cp("　");
  const std::string fullZero = net::Cp("０");  // full-width digits run on from here in their second byte
  std::size_t i =
      static_cast<std::size_t>(phraseAt - 1) + PhraseTexts()[static_cast<unsigned>(ReplyPhrase::kTooSoon)].size();
  auto at = [&](const std::string& what) { return answer.compare(i, what.size(), what) == 0; };
  while (i < answer.size() && (answer[i] == ' ' || at(fullBlank))) i += answer[i] == ' ' ? 1 : fullBlank.size();
  long long seconds = 0;
  bool any = false;
  while (i < answer.size()) {
    int digit = -1;
    if (answer[i] >= '0' && answer[i] <= '9') {
      digit = answer[i] - '0';
      i += 1;
    } else if (i + 1 < answer.size() && answer[i] == fullZero[0] &&
               static_cast<unsigned char>(answer[i + 1]) >= static_cast<unsigned char>(fullZero[1]) &&
               static_cast<unsigned char>(answer[i + 1]) <= static_cast<unsigned char>(fullZero[1]) + 9) {
      digit = static_cast<unsigned char>(answer[i + 1]) - static_cast<unsigned char>(fullZero[1]);
      i += 2;
    } else {
      break;
    }
    any = true;
    seconds = std::min(seconds * 10 + digit, 86400LL);  // a day is more than any forum asks
  }
  return any ? static_cast<int>(seconds) : 0;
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
    const int at = net::FindText(answer, PhraseTexts()[static_cast<unsigned>(p)]);
    if (at == -1) continue;
    outcome.phrases |= 1u << static_cast<unsigned>(p);
    if (p == ReplyPhrase::kTooSoon) outcome.minGapSeconds = GapSecondsAfter(answer, at);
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
