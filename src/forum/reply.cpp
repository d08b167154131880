#include "forum/reply.h"

#include "net/http.h"
#include "net/text.h"

#include <algorithm>
#include <cctype>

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
  return std::all_of(formhash.begin(), formhash.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 20 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// The address a form of the page posts to, its "&amp;" undone; empty when the
// page has no form of that id.
std::string FormAction(std::string_view page, std::string_view id) {
  const std::string idAttribute = "id=\"" + std::string(id) + "\"";
  for (std::size_t at = page.find("<form"); at != std::string_view::npos; at = page.find("<form", at + 1)) {
    const std::size_t end = page.find('>', at);
    if (end == std::string_view::npos) return {};
    const std::string_view tag = page.substr(at, end - at);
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

// The value of a query key of an address ("" when it has none).
std::string QueryValue(std::string_view address, std::string_view key) {
  const std::size_t query = address.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = address.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (piece.size() > key.size() && piece.substr(0, key.size()) == key && piece[key.size()] == '=')
      return std::string(piece.substr(key.size() + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

// The digits the text holds right after `left` (a script's number or a
// quoted value); 0 when there are none.
int NumberAfter(std::string_view text, std::string_view left) {
  const std::size_t at = text.find(left);
  if (at == std::string_view::npos) return 0;
  long long n = 0;
  std::size_t i = at + left.size();
  const std::size_t start = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 9; ++i) n = n * 10 + (text[i] - '0');
  return static_cast<int>(n);
}

}  // namespace

bool ReplyForm::HasThreadNumber() const { return AllDigits(tid); }

bool ReplyForm::Sendable() const { return AllDigits(fid) && HasThreadNumber() && AllDigits(posttime) && HasFormHash(); }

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
  form.minChars = NumberAfter(page, "postminchars = parseInt('");
  form.maxChars = NumberAfter(page, "postmaxchars = parseInt('");
  // The form's own address names the board and the thread it answers; the
  // first "&fid=" of a page may belong to any other link or script.
  if (const std::string action = FormAction(page, "fastpostform"); !action.empty()) {
    form.replyForm = true;
    form.fid = QueryValue(action, "fid");
    form.tid = QueryValue(action, "tid");
  }
  if ((!form.replyForm || !form.Sendable()) && !page.empty()) {
    const std::string utf8 = form.gbk ? net::Cp936ToUtf8(page) : std::string(page);
    form.notice = ClassifyAnswerSituation(utf8);
    if (form.notice.situation != ReplySituation::kNone) {
      form.noticeWords = ForumWords(utf8);
    } else if (!form.replyForm && utf8.find("id=\"lsform\"") != std::string::npos) {
      // The header's sign-in form is a guest's: whoever reads the page is signed out.
      form.notice.situation = ReplySituation::kSignedOut;
    }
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
  outcome.minChars = NumberAfter(answer, "'minpostsize':'");
  outcome.maxChars = NumberAfter(answer, "'maxpostsize':'");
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

std::string MessageBytes(std::string_view replyText, bool gbkPage) {
  return gbkPage ? net::Utf8ToCp936Form(replyText) : net::ComposedUtf8(net::TextFromBytes(replyText));
}

bool FitsMessageLimits(std::string_view replyText, bool gbkPage, int minChars, int maxChars) {
  const std::size_t bytes = MessageBytes(replyText, gbkPage).size();
  return (minChars <= 0 || bytes >= static_cast<std::size_t>(minChars)) &&
         (maxChars <= 0 || bytes <= static_cast<std::size_t>(maxChars));
}

ReplyOutcome SubmitReply(std::string_view forumBase, const ReplyForm& form, std::string_view replyText) {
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
  ReplyOutcome outcome = ClassifyReplyAnswer(answer);
  outcome.sent = form.gbk ? net::Cp936ToUtf8(message) : message;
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
