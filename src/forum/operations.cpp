#include "forum/operations.h"

#include "bot/state.h"
#include "forum/reply.h"
#include "net/http.h"
#include "net/text.h"
#include "net/url.h"

namespace vantrel::forum {

using net::TextBetween;

std::string Cp(std::string_view utf8) { return net::Utf8ToCp936(utf8); }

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

void RefreshAccountPanel(bot::WindowPort& window, std::string_view forumBase, const std::function<void(int)>& pause) {
  window.SetCaption("标签6", Cp("金钱："));
  window.SetCaption("标签7", Cp("积分："));
  const std::string page = net::PercentDecodeUtf8(net::TextFromBytes(
      net::WebRequest(std::string(forumBase) + "/home.php?mod=spacecp&ac=credit&showcredit=1", net::kMethodGet, "")));
  if (pause) pause(1000);
  struct Row {
    const char* label;
    const char* prefix;
    const char* left;
    const char* right;
    const char* suffix;
  };
  static const Row rows[] = {
      {"标签5", "账号：", "访问我的空间\">", "</a></strong>", ""},
      {"标签6", "金钱：", "金钱: </em>", "  &nbsp; </li>", ""},
      {"标签7", "积分：", "积分: </em>", " <span class=", ""},
      {"标签19", "升级还需：", "一级还需 ", " 积分", " 积分"},
      {"标签2", "等级：", "showUpgradeinfo)\">", "</a>", ""},
  };
  for (const Row& row : rows) {
    const std::string value = TextBetween(page, Cp(row.left), Cp(row.right));
    window.SetCaption(row.label, Cp(row.prefix) + value + Cp(row.suffix));
  }
}

void CheckForUpdate(bot::WindowPort& window, std::string_view makerSite) {
  const std::string page = net::PercentDecodeUtf8(
      net::TextFromBytes(net::WebRequest(std::string(makerSite) + "/Bypass/BYP2-3.html", net::kMethodGet, "")));
  const std::string version = TextBetween(page, Cp("官方版本："), "</li>");
  // A page that names no version (the site unreachable, the markers gone) is
  // no news of a new version: start-up goes on without asking.
  if (version.empty() || version == "1.0") return;
  if (window.AskYesNo(Cp("信息："), Cp("发现新版本,是否去官方下载？"))) {
    window.OpenAddress(std::string(makerSite) + "/");
    window.EndProgram(0);
  }
}

namespace {
std::string TaskAnswer(std::string_view forumBase, std::string_view path) {
  return net::PercentDecodeUtf8(
      net::TextFromBytes(net::WebRequest(std::string(forumBase) + std::string(path), net::kMethodGet, "")));
}

void TaskRow(bot::WindowPort& window, std::string_view forumBase, const char* content, const char* status) {
  const int row = window.AddLogRow();
  window.SetLogCell(row, 2, std::string(forumBase) + "/home.php?mod=task&item=new");
  window.SetLogCell(row, 3, Cp(content));
  window.SetLogCell(row, 4, Cp(status));
}
}  // namespace

void ApplySignInTask(bot::WindowPort& window, std::string_view forumBase) {
  const std::string answer = TaskAnswer(forumBase, "/home.php?mod=task&do=apply&id=5");
  const bool applied = net::FindText(answer, Cp("任务申请成功")) != -1;
  bot::State().signInState = 1;
  if (applied) {
    TaskRow(window, forumBase, "申请每日签到任务", "申请成功");
  } else {
    TaskRow(window, forumBase, "每日签到，本期您已申请过此任务，请下期再来", "申请失败");
  }
}

void DrawSignInReward(bot::WindowPort& window, std::string_view forumBase) {
  const std::string answer = TaskAnswer(forumBase, "/home.php?mod=task&do=draw&id=5");
  if (net::FindText(answer, Cp("任务已成功完成")) == -1) {
    ++bot::State().drawAttempts;
    return;
  }
  TaskRow(window, forumBase, "领取每日签到任务", "领取成功");
  bot::State().signInState = 2;
}

}  // namespace vantrel::forum
