#include "forum/operations.h"

#include "forum/answer.h"
#include "forum/trouble.h"
#include "net/http.h"
#include "net/page_text.h"

#include <algorithm>

namespace vantrel::forum {

namespace {

// A GET of a forum or maker page, decoded by the charset it declares (AnswerText): UTF-8 text.
struct DecodedPage {
  net::Response response;
  std::string text;
  bool Completed() const { return response.Completed(); }
  Why NoValue() const { return WhyOf(response, text); }
};
DecodedPage GetDecoded(std::string_view site, std::string_view path, const net::RequestOptions& options = {}) {
  DecodedPage page;
  page.response = net::Send(net::RequestKind::kWebRequest, std::string(site) + std::string(path), options);
  page.text = AnswerText(page.response.body, PageIsGbk(net::TextFromBytes(page.response.body)));
  return page;
}

Result<TaskResult> TaskStep(std::string_view forumBase, std::string_view step, int taskId,
                            std::string_view donePhrase) {
  const DecodedPage page =
      GetDecoded(forumBase, "/home.php?mod=task&do=" + std::string(step) + "&id=" + std::to_string(taskId));
  TaskResult result;
  if (page.text.find(donePhrase) != std::string::npos) {
    result.outcome = TaskResult::Outcome::kDone;
    return result;
  }
  if (!page.Completed()) return page.NoValue();
  result.outcome = page.text.find("该任务不存在") != std::string::npos ? TaskResult::Outcome::kMissing
                                                                       : TaskResult::Outcome::kRefused;
  result.words = ForumWords(page.text);
  return result;
}

// The number at `at`; -1 when there is none, or one too large to be a count.
long CountAt(std::string_view text, std::size_t at) {
  const Number n = NumberAt(text, at);
  return n.found && n.value <= kMaxNumber ? static_cast<long>(n.value) : -1;
}

// The longest start of a value that a label shows: kMaxPanelValue bytes as
// the forum's code page counts them (one for an ASCII character, two for any
// other), whole characters.
std::string ForLabel(std::string_view utf8) {
  std::size_t end = 0;
  std::size_t bytes = 0;
  while (end < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[end]);
    std::size_t width = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    width = std::min(width, utf8.size() - end);
    bytes += lead < 0x80 ? 1 : 2;
    if (bytes > kMaxPanelValue) break;
    end += width;
  }
  return std::string(utf8.substr(0, end));
}

// The text without the blanks and line breaks around it.
std::string Trimmed(std::string_view t) {
  const std::size_t first = t.find_first_not_of(" \t\r\n");
  const std::size_t last = t.find_last_not_of(" \t\r\n");
  return first == std::string_view::npos ? std::string() : std::string(t.substr(first, last - first + 1));
}

// A level as the page names it, without its label ("用户组: ") and tags.
std::string LevelName(std::string_view value) {
  std::string plain;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '<') {
      const std::size_t end = net::TagEnd(value, i);
      if (end == std::string_view::npos) break;
      i = end - 1;
      continue;
    }
    plain += value[i];
  }
  for (const std::string_view label : {"用户组:", "用户组："}) {
    if (plain.rfind(label, 0) == 0) plain.erase(0, label.size());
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
    const Number count = NumberAt(a, i);
    if (!count.found) continue;
    i = count.end;
    while (i < a.size() && a[i] == ' ') ++i;
    if (a.compare(i, 2, "+1") == 0) return V::kCounted;
  }
  if (a.find("成功") != std::string_view::npos) return V::kCounted;
  return V::kRefused;
}

Result<Recommendation> SendRecommendation(std::string_view forumBase, const ReplyForm& page) {
  Recommendation r;
  // The thread number and hash go into a GET as they are: only well-formed ones go at all.
  if (!page.HasThreadNumber() || !page.HasFormHash()) return r;
  std::string address(forumBase);
  address += "/forum.php?mod=misc&action=";
  address += "recommend";
  address += "&do=add&tid=";
  address += page.tid;
  address += "&hash=";
  address += page.formhash;
  address += "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content";
  const net::Response response = net::Send(net::RequestKind::kWebRequest, address);
  r.answer = AnswerText(response.body, page.gbk);
  if (!response.Completed()) return WhyOf(response, r.answer);
  r.outcome = Recommendation::Outcome::kAnswered;
  r.verdict = RecommendVerdict(r.answer);
  if (r.verdict != Recommendation::Verdict::kCounted) r.words = ForumWords(r.answer);
  return r;
}

Result<AccountPanel> ReadAccountPanel(std::string_view forumBase) {
  const DecodedPage credit = GetDecoded(forumBase, "/home.php?mod=spacecp&ac=credit&showcredit=1");
  if (!credit.Completed()) return credit.NoValue();
  const std::string& page = credit.text;
  auto value = [&page](std::string_view left, std::string_view right) { return ForLabel(Between(page, left, right)); };
  AccountPanel panel;
  panel.name = value("访问我的空间\">", "</a></strong>");
  panel.money = value("金钱: </em>", "  &nbsp; </li>");
  panel.points = value("积分: </em>", " <span class=");
  panel.toNextLevel = value("一级还需 ", " 积分");
  panel.level = ForLabel(LevelName(Between(page, "showUpgradeinfo)\">", "</a>")));
  if (panel.name.empty() && page.find(kSignInFirst) != std::string::npos) {
    panel.signedOut = true;
    return panel;
  }
  if (!panel.toNextLevel.empty() || panel.level.empty()) return panel;
  // The page states no need: the forum's user-group page gives the group's upper bound.
  const long points = CountAt(panel.points, 0);
  const DecodedPage groups = GetDecoded(forumBase, "/home.php?mod=spacecp&ac=usergroup");
  const long bound = GroupUpperBound(groups.text, panel.level);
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
      const std::size_t end = net::TagEnd(row, i);
      if (end == std::string_view::npos) break;
      i = end - 1;
      continue;
    }
    const Number n = NumberAt(row, i);
    if (!n.found) continue;
    if (n.value > kMaxNumber) return -1;
    if (++found == 2) return static_cast<long>(n.value);
    i = n.end - 1;
  }
  return -1;
}

Result<std::string> PublishedVersion(std::string_view makerSite, std::chrono::milliseconds deadline) {
  net::RequestOptions options;
  options.sharedCookies = false;
  options.deadline = deadline;
  const DecodedPage page = GetDecoded(makerSite, "/Bypass/BYP2-3.html", options);
  if (!page.Completed()) return page.NoValue();
  return Between(page.text, "官方版本：", "</li>");
}

bool IsAnotherVersion(std::string_view publishedVersion) {
  return !publishedVersion.empty() && publishedVersion != kVersion;
}

Result<TaskResult> ApplySignInTask(std::string_view forumBase, int taskId) {
  return TaskStep(forumBase, "apply", taskId, "任务申请成功");
}

Result<TaskResult> DrawSignInReward(std::string_view forumBase, int taskId) {
  return TaskStep(forumBase, "draw", taskId, "任务已成功完成");
}

Result<std::vector<ForumTask>> ReadTaskList(std::string_view forumBase) {
  const DecodedPage page = GetDecoded(forumBase, "/home.php?mod=task&item=new");
  if (!page.Completed()) return page.NoValue();
  return TasksOfPage(page.text);
}

std::vector<ForumTask> TasksOfPage(std::string_view page) {
  std::vector<ForumTask> tasks;
  // The link's text after its tag, up to the next tag, trimmed; "" when there is none.
  auto linkText = [&page](std::size_t from) {
    const std::size_t begin = net::TagEnd(page, from);
    if (begin == std::string_view::npos) return std::string();
    const std::size_t close = page.find('<', begin);
    return Trimmed(page.substr(begin, close == std::string_view::npos ? 0 : close - begin));
  };
  for (const std::string_view marker : {"do=apply&amp;id=", "do=apply&id="}) {
    for (std::size_t at = page.find(marker); at != std::string_view::npos; at = page.find(marker, at + 1)) {
      const long id = CountAt(page, at + marker.size());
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
