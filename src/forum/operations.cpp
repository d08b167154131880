#include "forum/operations.h"

#include "net/http.h"
#include "net/text.h"

namespace vantrel::forum {

using net::Cp;
using net::TextBetween;

namespace {

// A GET of a forum or maker page, decoded from UTF-8.
struct DecodedPage {
  std::string text;
  bool answered = false;
  std::string failure;
};
DecodedPage GetDecoded(std::string_view site, std::string_view path, const net::RequestOptions& options = {}) {
  const net::Response r = net::Send(net::RequestKind::kWebRequest, std::string(site) + std::string(path), options);
  return {net::PercentDecodeUtf8(net::TextFromBytes(r.body)), r.Completed(), r.error};
}

TaskResult TaskStep(std::string_view forumBase, std::string_view path, std::string_view donePhrase) {
  const DecodedPage page = GetDecoded(forumBase, path);
  TaskResult result;
  if (net::FindText(page.text, Cp(donePhrase)) != -1) {
    result.outcome = TaskResult::Outcome::kDone;
  } else if (page.answered) {
    result.outcome = TaskResult::Outcome::kRefused;
  } else {
    result.outcome = TaskResult::Outcome::kNoAnswer;
    result.failure = page.failure;
  }
  return result;
}

}  // namespace

Recommendation SendRecommendation(std::string_view forumBase, const ReplyForm& page) {
  Recommendation r;
  if (!page.pageRead || page.tid.empty() || !page.HasFormHash()) return r;
  std::string address(forumBase);
  address += "/forum.php?mod=misc&action=";
  address += "recommend";
  address += "&do=add&tid=";
  address += page.tid;
  address += "&hash=";
  address += page.formhash;
  address += "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content";
  const net::Response response = net::Send(net::RequestKind::kWebRequest, address);
  r.answer = net::Cp936ToUtf8(AnswerText(response.body, page.gbk));
  if (response.Completed()) {
    r.outcome = Recommendation::Outcome::kAnswered;
  } else {
    r.outcome = Recommendation::Outcome::kNoAnswer;
    r.failure = response.error;
  }
  return r;
}

AccountPanel ReadAccountPanel(std::string_view forumBase) {
  const std::string page = GetDecoded(forumBase, "/home.php?mod=spacecp&ac=credit&showcredit=1").text;
  auto value = [&page](std::string_view left, std::string_view right) {
    return net::Cp936ToUtf8(net::CutText(TextBetween(page, Cp(left), Cp(right)), kMaxPanelValue));
  };
  AccountPanel panel;
  panel.name = value("访问我的空间\">", "</a></strong>");
  panel.money = value("金钱: </em>", "  &nbsp; </li>");
  panel.points = value("积分: </em>", " <span class=");
  panel.toNextLevel = value("一级还需 ", " 积分");
  panel.level = value("showUpgradeinfo)\">", "</a>");
  return panel;
}

std::string PublishedVersion(std::string_view makerSite, std::chrono::milliseconds deadline) {
  net::RequestOptions options;
  options.sharedCookies = false;
  options.deadline = deadline;
  return net::Cp936ToUtf8(
      TextBetween(GetDecoded(makerSite, "/Bypass/BYP2-3.html", options).text, Cp("官方版本："), "</li>"));
}

bool IsAnotherVersion(std::string_view publishedVersion) {
  return !publishedVersion.empty() && publishedVersion != kVersion;
}

TaskResult ApplySignInTask(std::string_view forumBase) {
  return TaskStep(forumBase, "/home.php?mod=task&do=apply&id=5", "任务申请成功");
}

TaskResult DrawSignInReward(std::string_view forumBase) {
  return TaskStep(forumBase, "/home.php?mod=task&do=draw&id=5", "任务已成功完成");
}

std::string SignInTaskAddress(std::string_view forumBase) {
  return std::string(forumBase) + "/home.php?mod=task&item=new";
}

}  // namespace vantrel::forum
