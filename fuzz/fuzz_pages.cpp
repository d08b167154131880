// Every value the program scrapes from a page, on arbitrary bytes: a loopback
// server answers each of the program's requests with the input, so the thread
// page, the fast reply's answer, the recommendation's answer, the credit
// page, the sign-in task's page and the maker's update page are all read by
// the program's own routines, through its own HTTP client.
//
// Nothing may crash, and the values keep the properties their callers rely
// on: a form hash counts only as 1 to 32 hex digits; nothing is recommended
// without one and a thread number of digits; a page with a reply form to send
// is not read for a notice; a scraped value never puts a blank or control
// byte on a request line; the forum's words fit a log cell; a panel value is
// at most kMaxPanelValue bytes as the forum's code page counts them, cut only between
// characters; whatever reaches a label is UTF-8.
#include "forum/answer.h"
#include "forum/operations.h"
#include "forum/reply.h"
#include "fuzz_support.h"
#include "loopback_server.h"
#include "net/http.h"
#include "net/page_text.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace vantrel;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_pages: %s\n", what);
  std::abort();
}

fuzzing::LoopbackServer& Server() { return fuzzing::TargetServer(); }

void CheckWords(const std::string& words) {
  std::size_t characters = 0;
  for (const char c : words) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) Fail("the forum's words hold a control character");
    if ((b & 0xC0) != 0x80) ++characters;
  }
  if (characters > forum::kMaxForumWords) Fail("the forum's words are longer than a log cell keeps");
  if (!words.empty() && (words.front() == ' ' || words.back() == ' ')) Fail("the forum's words start or end blank");
  if (!fuzzing::IsUtf8(words)) Fail("the forum's words are not UTF-8");
}

// A request line the program sent: one line, its target without blanks or control bytes.
void CheckRequest(const fuzzing::SeenRequest& r, std::string_view targetStart) {
  const std::string target = r.Target();
  if (target.rfind(targetStart, 0) != 0) Fail("a request went to another target");
  for (const char c : target) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) Fail("a request target holds a blank or a control byte");
  }
}

// The thread page: the form's values, and what the page says when it has no form hash.
forum::ReplyForm ThreadPage(const std::string& base) {
  const forum::Result<forum::ReplyForm> read = forum::ReadReplyForm(base + "/forum.php?mod=viewthread&tid=2295529");
  const std::vector<fuzzing::SeenRequest> seen = Server().TakeRequests();
  if (seen.size() != 1) Fail("the thread page was not asked for once");
  CheckRequest(seen[0], "/forum.php?mod=viewthread&tid=2295529");
  // Only the engine's trouble page stands in for a page that came; the reply then goes out with nothing scraped.
  if (!read.ok()) {
    if (read.why().kind != forum::Why::Kind::kForumError) Fail("a page that came is taken as no page");
    CheckWords(read.why().words);
    return forum::ReplyForm();
  }
  const forum::ReplyForm& form = read.value();

  const std::string& hash = form.formhash;
  bool wellFormed = !hash.empty() && hash.size() <= 32;
  for (const char c : hash) wellFormed = wellFormed && std::isxdigit(static_cast<unsigned char>(c));
  if (form.HasFormHash() != wellFormed) Fail("HasFormHash disagrees with the form hash's letters");
  auto digits = [](const std::string& v) {
    return !v.empty() && v.size() <= 20 && v.find_first_not_of("0123456789") == std::string::npos;
  };
  if (form.Sendable() != (digits(form.fid) && digits(form.tid) && digits(form.posttime) && wellFormed))
    Fail("Sendable disagrees with the form's values");
  if (form.replyForm && form.Sendable() &&
      (form.notice.situation != forum::ReplySituation::kNone || !form.noticeWords.empty()))
    Fail("a page with a reply form to send is read for a notice");
  if (form.notice.situation == forum::ReplySituation::kNone && !form.noticeWords.empty())
    Fail("notice words without a notice");
  if (form.notice.number < 0) Fail("a negative number in a notice");
  CheckWords(form.noticeWords);
  return form;
}

// The forum's answer to a fast reply, posted with what the page gave.
void ReplyAnswer(const std::string& base, const forum::ReplyForm& form, const std::string& page) {
  const forum::Result<forum::ReplyOutcome> result = forum::SubmitReply(base, form, "一条练习回复 reply");
  const std::vector<fuzzing::SeenRequest> seen = Server().TakeRequests();
  if (seen.size() != 1) Fail("the fast reply was not posted once");
  CheckRequest(seen[0], "/forum.php?mod=post&action=reply&fid=");
  if (seen[0].body.find("&formhash=" + form.formhash + "&subject=") == std::string::npos)
    Fail("the form hash did not go out as the page gave it");

  const std::string answer = forum::AnswerText(page, form.gbk);
  if (!result.ok()) {
    // No answer: an empty one, or the engine's trouble page in its place.
    if (!answer.empty() && result.why().kind != forum::Why::Kind::kForumError) Fail("an answer taken as none");
    return;
  }
  if (answer.empty()) Fail("no answer taken as one");
  const forum::ReplyOutcome& outcome = result.value();
  if (outcome.minGapSeconds < 0 || outcome.minGapSeconds > 86400) Fail("a posting gap out of its range");
  if (outcome.minGapSeconds != 0 && !outcome.Has(forum::ReplyPhrase::kTooSoon))
    Fail("a posting gap without its phrase");
  if (outcome.phrases != 0 && (!outcome.words.empty() || outcome.situation.situation != forum::ReplySituation::kNone))
    Fail("an answer with a phrase is read for words as well");
  if (outcome.situation.number < 0) Fail("a negative number in an answer");
  CheckWords(outcome.words);
}

void Recommendation(const std::string& base, const forum::ReplyForm& form) {
  const forum::Result<forum::Recommendation> result = forum::SendRecommendation(base, form);
  const std::vector<fuzzing::SeenRequest> seen = Server().TakeRequests();
  if (!result.ok()) Fail("a recommendation's answer that came is taken as none");
  const forum::Recommendation& r = result.value();
  const bool sendable =
      !form.tid.empty() && form.tid.find_first_not_of("0123456789") == std::string::npos && form.HasFormHash();
  if (!sendable) {
    if (!seen.empty() || r.outcome != forum::Recommendation::Outcome::kNotSent)
      Fail("a recommendation went out without a thread number and a form hash");
    return;
  }
  if (seen.size() != 1 || r.outcome != forum::Recommendation::Outcome::kAnswered)
    Fail("a recommendation got no answer");
  CheckRequest(seen[0], "/forum.php?mod=misc&action=recommend&do=add&tid=");
  if (!fuzzing::IsUtf8(r.answer)) Fail("a recommendation's answer is not UTF-8");
}

// The page's text between the markers, as a panel value reads it.
std::string Between(const std::string& decoded, std::string_view left, std::string_view right) {
  return forum::Between(decoded, left, right);
}

// The bytes of a UTF-8 text as the forum's code page counts them: one for an
// ASCII character, two for any other.
std::size_t CodePageBytes(std::string_view utf8) {
  std::size_t bytes = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      bytes += 1;
    else if ((b & 0xC0) != 0x80)
      bytes += 2;
  }
  return bytes;
}

// A panel value is the longest start of the text between its markers that
// ends between two characters and holds at most kMaxPanelValue bytes as the
// forum's code page counts them.
void CheckPanelValue(const std::string& value, const std::string& between) {
  if (CodePageBytes(value) > forum::kMaxPanelValue) Fail("a panel value longer than a label keeps");
  if (between.rfind(value, 0) != 0) Fail("a panel value is not the start of its text");
  if (value.size() < between.size()) {
    std::size_t next = value.size() + 1;
    while (next < between.size() && (static_cast<unsigned char>(between[next]) & 0xC0) == 0x80) ++next;
    if (CodePageBytes(between.substr(0, next)) <= forum::kMaxPanelValue) Fail("a panel value cut short");
  }
  if (!fuzzing::IsUtf8(value)) Fail("a panel value is not UTF-8");
}

void CreditPage(const std::string& base, const std::string& decoded) {
  const forum::Result<forum::AccountPanel> read = forum::ReadAccountPanel(base);
  const std::vector<fuzzing::SeenRequest> seen = Server().TakeRequests();
  if (!read.ok()) Fail("a credit page that came is taken as none");
  const forum::AccountPanel& panel = read.value();
  if (seen.empty() || seen.size() > 2) Fail("the credit page was not asked for once");
  CheckRequest(seen[0], "/home.php?mod=spacecp&ac=credit&showcredit=1");
  CheckPanelValue(panel.name, Between(decoded, "访问我的空间\">", "</a></strong>"));
  CheckPanelValue(panel.money, Between(decoded, "金钱: </em>", "  &nbsp; </li>"));
  CheckPanelValue(panel.points, Between(decoded, "积分: </em>", " <span class="));
  const std::string need = Between(decoded, "一级还需 ", " 积分");
  // The user-group page is asked for only when the credit page names a level and no need.
  if (seen.size() == 2) {
    CheckRequest(seen[1], "/home.php?mod=spacecp&ac=usergroup");
    if (!need.empty() || panel.level.empty() || panel.signedOut) Fail("the user-group page asked for without cause");
    if (panel.toNextLevel.find_first_not_of("0123456789") != std::string::npos)
      Fail("a need from the user-group page that is no number");
    if (panel.toNextLevel.empty() != panel.toNextLevelUnknown) Fail("a need neither read nor said unknown");
  } else {
    CheckPanelValue(panel.toNextLevel, need);
    if (panel.toNextLevelUnknown) Fail("a need said unknown without the user-group page");
  }
  // The level is the page's, without its label and tags, within what a label keeps.
  if (!fuzzing::IsUtf8(panel.level)) Fail("a level that is not UTF-8");
  if (CodePageBytes(panel.level) > forum::kMaxPanelValue) Fail("a level longer than a label keeps");
  if (panel.signedOut && !panel.name.empty()) Fail("a named account taken as signed out");
}

void UpdatePage(const std::string& base) {
  const forum::Result<std::string> published = forum::PublishedVersion(base);
  const std::vector<fuzzing::SeenRequest> seen = Server().TakeRequests();
  if (!published.ok()) Fail("an update page that came is taken as none");
  const std::string& version = published.value();
  if (seen.size() != 1) Fail("the update page was not asked for once");
  CheckRequest(seen[0], "/Bypass/BYP2-3.html");
  if (!fuzzing::IsUtf8(version)) Fail("the published version is not UTF-8");
  if (forum::IsAnotherVersion(version) != (!version.empty() && version != forum::kVersion))
    Fail("IsAnotherVersion disagrees with the version");
}

void TaskPage(const std::string& base) {
  const forum::Result<forum::TaskResult> result = forum::ApplySignInTask(base);
  const std::vector<fuzzing::SeenRequest> seen = Server().TakeRequests();
  if (seen.size() != 1) Fail("the task was not asked for once");
  CheckRequest(seen[0], "/home.php?mod=task&do=apply&id=5");
  if (!result.ok()) Fail("a task page that came is taken as no answer");
  CheckWords(result->words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  const std::string base = Server().Base();
  Server().SetAnswer("Content-Type: text/html\r\n", page);
  // A forum page is read in the charset it declares: GBK from code page 936, anything else from UTF-8.
  const std::string raw = net::TextFromBytes(page);
  const std::string decoded = forum::AnswerText(raw, forum::PageIsGbk(raw));

  const forum::ReplyForm form = ThreadPage(base);
  ReplyAnswer(base, form, page);
  Recommendation(base, form);
  CreditPage(base, decoded);
  UpdatePage(base);
  TaskPage(base);
  return 0;
}
