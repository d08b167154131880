#include "forum/operations.h"

#include "forum/reply.h"
#include "net/http.h"
#include "net/text.h"

namespace vantrel::forum {

using net::Cp;
using net::TextBetween;

std::string RecommendThread(std::string_view forumBase, std::string_view threadAddress) {
  const std::string page = net::TextFromBytes(net::FetchPage(threadAddress));
  const std::string formhash = TextBetween(page, "formhash=", "\"");
  const std::string tid = TextBetween(page, "tid = parseInt('", "');</script>");
  std::string address(forumBase);
  address += "/forum.php?mod=misc&action=";
  address += "recommend";
  address += "&do=add&tid=";
  address += tid;
  address += "&hash=";
  address += formhash;
  address += "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content";
  const std::string answer = net::TextFromBytes(net::WebRequest(address, net::kMethodGet, ""));
  return PageIsGbk(page) ? answer : net::PercentDecodeUtf8(answer);
}

namespace {
// A GET of a forum or maker page, decoded from UTF-8.
std::string DecodedPage(std::string_view site, std::string_view path, const net::RequestOptions& options = {}) {
  const net::Response r = net::Send(net::RequestKind::kWebRequest, std::string(site) + std::string(path), options);
  return net::PercentDecodeUtf8(net::TextFromBytes(r.body));
}
}  // namespace

AccountPanel ReadAccountPanel(std::string_view forumBase) {
  const std::string page = DecodedPage(forumBase, "/home.php?mod=spacecp&ac=credit&showcredit=1");
  auto value = [&page](std::string_view left, std::string_view right) {
    return TextBetween(page, Cp(left), Cp(right));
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
  return TextBetween(DecodedPage(makerSite, "/Bypass/BYP2-3.html", options), Cp("官方版本："), "</li>");
}

bool ApplySignInTask(std::string_view forumBase) {
  return net::FindText(DecodedPage(forumBase, "/home.php?mod=task&do=apply&id=5"), Cp("任务申请成功")) != -1;
}

bool DrawSignInReward(std::string_view forumBase) {
  return net::FindText(DecodedPage(forumBase, "/home.php?mod=task&do=draw&id=5"), Cp("任务已成功完成")) != -1;
}

std::string SignInTaskAddress(std::string_view forumBase) {
  return std::string(forumBase) + "/home.php?mod=task&item=new";
}

}  // namespace vantrel::forum
