#include "forum/operations.h"

#include "net/http.h"
#include "net/text.h"

#include <algorithm>

namespace vantrel::forum {

using net::Cp;
using net::TextBetween;

namespace {

// A GET of a forum or maker page, decoded from UTF-8, or as it came when the
// page declares the charset gbk; code page 936 text.
struct DecodedPage {
  std::string text;
  bool answered = false;
  std::string failure;
};
DecodedPage GetDecoded(std::string_view site, std::string_view path, const net::RequestOptions& options = {}) {
  const net::Response r = net::Send(net::RequestKind::kWebRequest, std::string(site) + std::string(path), options);
  std::string text = net::TextFromBytes(r.body);
  if (!PageIsGbk(text)) text = net::PercentDecodeUtf8(text);
  return {std::move(text), r.Completed(), r.error};
}

TaskResult TaskStep(std::string_view forumBase, std::string_view step, int taskId, std::string_view donePhrase) {
  const DecodedPage page =
      GetDecoded(forumBase, "/home.php?mod=task&do=" + std::string(step) + "&id=" + std::to_string(taskId));
  TaskResult result;
  if (net::FindText(page.text, Cp(donePhrase)) != -1) {
    result.outcome = TaskResult::Outcome::kDone;
  } else if (page.answered) {
    const std::string utf8 = net::Cp936ToUtf8(page.text);
    result.outcome =
        utf8.find("该任务不存在") != std::string::npos ? TaskResult::Outcome::kMissing : TaskResult::Outcome::kRefused;
    result.words = ForumWords(utf8);
  } else {
    result.outcome = TaskResult::Outcome::kNoAnswer;
    result.failure = page.failure;
  }
  return result;
}

// The digits at `at`, as a number; -1 when there are none.
long NumberAt(std::string_view text, std::size_t at) {
  long n = -1;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    n = (n < 0 ? 0 : n) * 10 + (text[at] - '0');
    if (n > 1000000000L) return -1;
  }
  return n;
}

// The text without the blanks and line breaks around it.
std::string Trimmed(std::string_view t) {
  const std::size_t first = t.find_first_not_of(" \t\r\n");
  const std::size_t last = t.find_last_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string() : std::string(t.substr(first, last - first + 1));
}

// A level as the page names it (code page 936), without its label ("用户组: ")
// and tags; no byte of a two-byte character is '<' or '>'.
std::string LevelName(std::string_view value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '<') {
      const std::size_t end = value.find('>', i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    plain += value[i];
  }
  for (const std::string_view label : {"用户组:", "用户组："}) {
    if (const std::string cp = Cp(label); plain.rfind(cp, 0) == 0) plain.erase(0, cp.size());
  }
  return Trimmed(plain);
}

}  // namespace

Recommendation::Verdict RecommendVerdict(std::string_view a) {
  using V = Recommendation::Verdict;
  if (a.find("已评价过") != std::string_view::npos) return V::kBefore;
  if (a.find("'recommendv':'+1'") != std::string_view::npos) return V::kCounted;
  // "评价指数 N +1": the thread's new count and the one this call added.
  for (std::size_t at = a.find("评价指数"); at != std::string_view::npos; at = a.find("评价指数", at + 1)) {
    std::size_t i = at + std::string_view("评价指数").size();
    while (i < a.size() && a[i] == ' ') ++i;
    const std::size_t digits = i;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9') ++i;
    if (i == digits) continue;
    while (i < a.size() && a[i] == ' ') ++i;
    if (a.compare(i, 2, "+1") == 0) return V::kCounted;
  }
  if (a.find("成功") != std::string_view::npos) return V::kCounted;
  return V::kRefused;
}

Recommendation SendRecommendation(std::string_view forumBase, const ReplyForm& page) {
  Recommendation r;
  // The thread number and hash go into a GET as they are: only well-formed ones go at all.
  if (!page.pageRead || !page.HasThreadNumber() || !page.HasFormHash()) return r;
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
    r.verdict = RecommendVerdict(r.answer);
    if (r.verdict != Recommendation::Verdict::kCounted) r.words = ForumWords(r.answer);
  } else {
    r.outcome = Recommendation::Outcome::kNoAnswer;
    r.failure = response.error;
  }
  return r;
}

AccountPanel ReadAccountPanel(std::string_view forumBase) {
  const DecodedPage credit = GetDecoded(forumBase, "/home.php?mod=spacecp&ac=credit&showcredit=1");
  const std::string& page = credit.text;
  auto value = [&page](std::string_view left, std::string_view right) {
    return net::Cp936ToUtf8(net::CutText(TextBetween(page, Cp(left), Cp(right)), kMaxPanelValue));
  };
  AccountPanel panel;
  panel.name = value("访问我的空间\">", "</a></strong>");
  panel.money = value("金钱: </em>", "  &nbsp; </li>");
  panel.points = value("积分: </em>", " <span class=");
  panel.toNextLevel = value("一级还需 ", " 积分");
  panel.level =
      net::Cp936ToUtf8(net::CutText(LevelName(TextBetween(page, Cp("showUpgradeinfo)\">"), "</a>")), kMaxPanelValue));
  if (panel.name.empty() && net::FindText(page, Cp("您需要先登录才能继续本操作")) != -1) {
    panel.signedOut = true;
    return panel;
  }
  if (!panel.toNextLevel.empty() || !credit.answered || panel.level.empty()) return panel;
  // The page states no need: the forum's user-group page gives the group's upper bound.
  const long points = NumberAt(panel.points, 0);
  const DecodedPage groups = GetDecoded(forumBase, "/home.php?mod=spacecp&ac=usergroup");
  const long bound = GroupUpperBound(net::Cp936ToUtf8(groups.text), panel.level);
  if (points >= 0 && bound >= 0) {
    panel.toNextLevel = std::to_string(bound > points ? bound - points : 0);
  } else {
    panel.toNextLevelUnknown = true;
  }
  return panel;
}

long GroupUpperBound(std::string_view page, std::string_view group) {
  if (group.empty()) return -1;
  const std::string cell = ">" + std::string(group) + "<";
  const std::size_t at = page.find(cell);
  if (at == std::string_view::npos) return -1;
  const std::size_t rowEnd = page.find("</tr>", at);
  const std::string_view row = page.substr(at + cell.size(), rowEnd == std::string_view::npos ? 400 : rowEnd - at);
  // The row's cells: the group's lower bound, then its upper bound.
  int found = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] == '<') {
      const std::size_t end = row.find('>', i);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    const long n = NumberAt(row, i);
    if (n < 0) continue;
    if (++found == 2) return n;
    while (i + 1 < row.size() && row[i + 1] >= '0' && row[i + 1] <= '9') ++i;
  }
  return -1;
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

TaskResult ApplySignInTask(std::string_view forumBase, int taskId) {
  return TaskStep(forumBase, "apply", taskId, "任务申请成功");
}

TaskResult DrawSignInReward(std::string_view forumBase, int taskId) {
  return TaskStep(forumBase, "draw", taskId, "任务已成功完成");
}

std::vector<ForumTask> ReadTaskList(std::string_view forumBase) {
  return TasksOfPage(net::Cp936ToUtf8(GetDecoded(forumBase, "/home.php?mod=task&item=new").text));
}

std::vector<ForumTask> TasksOfPage(std::string_view page) {
  std::vector<ForumTask> tasks;
  // The link's text after its tag, up to the next tag, trimmed; "" when there is none.
  auto linkText = [&page](std::size_t from) {
    const std::size_t open = page.find('>', from);
    if (open == std::string_view::npos) return std::string();
    const std::size_t close = page.find('<', open);
    return Trimmed(page.substr(open + 1, close == std::string_view::npos ? 0 : close - open - 1));
  };
  for (const std::string_view marker : {"do=apply&amp;id=", "do=apply&id="}) {
    for (std::size_t at = page.find(marker); at != std::string_view::npos; at = page.find(marker, at + 1)) {
      const long id = NumberAt(page, at + marker.size());
      if (id <= 0 || id > 1000000) continue;
      if (std::any_of(tasks.begin(), tasks.end(), [id](const ForumTask& t) { return t.id == id; })) continue;
      ForumTask task{static_cast<int>(id), {}};
      // The task's name is its view link's text, else the apply link's own.
      for (const std::string_view view : {"do=view&amp;id=", "do=view&id="}) {
        const std::string link = std::string(view) + std::to_string(id) + "\"";
        if (const std::size_t v = page.find(link); v != std::string_view::npos && task.name.empty())
          task.name = linkText(v);
      }
      if (task.name.empty()) task.name = linkText(at);
      tasks.push_back(std::move(task));
    }
  }
  return tasks;
}

std::string SignInTaskAddress(std::string_view forumBase) {
  return std::string(forumBase) + "/home.php?mod=task&item=new";
}

}  // namespace vantrel::forum
