#include "forum_pages.h"

#include <array>
#include <cstdint>

namespace vantrel::practice::pages {
namespace {

using text::HtmlEscape;

constexpr const char* kForumName = "练习论坛";

constexpr std::array<const char*, 12> kTitles = {
    "新人报到，请多关照",   "今天的活动奖励领到了吗", "关于新版本更新的一点看法", "求助：任务卡住了怎么办",
    "分享一下我的攻略心得", "周末组队，有人一起吗",   "这个副本到底怎么打",       "晒晒我的新装备",
    "版主辛苦了，节日快乐", "每日签到任务说明",       "新手常见问题汇总（必看）", "说说你最喜欢的地图",
};

constexpr std::array<const char*, 6> kAuthors = {"小桥流水", "风中追风", "青柠薄荷",
                                                 "夜行书生", "南山有雪", "老王不在"};

constexpr const char* kStyle =
    "<style type=\"text/css\">"
    "body{font:14px/1.6 sans-serif;margin:0;background:#f4f6f8;color:#333}"
    ".wp{width:900px;margin:0 auto}"
    "#toptb{background:#fff;border-bottom:1px solid #ddd;padding:6px 0}"
    "#toptb .y{float:right}#toptb a{margin:0 6px}"
    "#pt{padding:10px 0}"
    ".pl{background:#fff;border:1px solid #ddd;margin-bottom:8px;padding:10px}"
    ".pi{color:#888;font-size:12px;border-bottom:1px dashed #eee;margin-bottom:6px}"
    ".notice{background:#fff8e1;border:1px solid #f0c36d;padding:8px;margin:8px 0}"
    "textarea{width:100%}"
    "</style>";

uint64_t TidNumber(const std::string& tid) {
  uint64_t n = 0;
  for (const char c : tid) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

std::string Meta(text::Charset charset) {
  return std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + text::CharsetName(charset) +
         "\" />\n";
}

std::string Head(text::Charset charset, const std::string& title) {
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n" +
         Meta(charset) + "<title>" + HtmlEscape(title) + " - " + kForumName + "</title>\n" + kStyle + "\n";
}

std::string SimplePage(const std::string& title, const std::string& bodyHtml,
                       text::Charset charset = text::Charset::Utf8) {
  return Head(charset, title) + "</head>\n<body>\n<div class=\"wp\">\n<div id=\"pt\"><a href=\"forum.php\">" +
         kForumName + "</a></div>\n" + bodyHtml + "\n</div>\n</body>\n</html>\n";
}

std::string TimeText(std::time_t at) {
  std::tm tm{};
  localtime_r(&at, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

std::string ThreadLink(const std::string& tid, const std::string& page) {
  return "/forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D" + page;
}

}  // namespace

std::string ThreadTitle(const std::string& tid) {
  const uint32_t mixed = static_cast<uint32_t>(TidNumber(tid) * 2654435761u);
  return kTitles[(mixed >> 20) % kTitles.size()];
}

std::string BoardName(const std::string& fid) {
  if (fid == "36") return "新手求助";
  if (fid == "41") return "攻略心得";
  return "综合讨论";
}

std::string ThreadPage(const ThreadView& t, const Viewer& viewer, const std::string& postTime) {
  const std::string title = ThreadTitle(t.tid);
  const uint64_t n = TidNumber(t.tid);
  const bool signedIn = !viewer.name.empty();
  std::string p = Head(t.charset, title);
  // Scrapers read the markers below in this order, each at its first occurrence:
  // tid in the inline script, posttime, formhash, and "&fid=" in the board link.
  p += "<script type=\"text/javascript\">var STYLEID = '1', IMGDIR = 'static/image/common', uid = '" +
       std::to_string(viewer.uid) + "', tid = parseInt('" + t.tid + "');</script>\n";
  p += "</head>\n<body id=\"nv_forum\" class=\"pg_viewthread\">\n";
  p += "<div id=\"append_parent\"><input type=\"hidden\" form=\"fastpostform\" name=\"posttime\" id=\"posttime\" "
       "value=\"" +
       postTime + "\" /></div>\n";
  p += "<div id=\"toptb\"><div class=\"wp\">\n<span class=\"y\">";
  p += "<a href=\"home.php?mod=spacecp&amp;ac=favorite&amp;type=thread&amp;id=" + t.tid +
       "&amp;formhash=" + viewer.formhash + "\">收藏本帖</a>";
  if (signedIn) {
    p += "<strong><a href=\"home.php?mod=spacecp&amp;ac=credit&amp;showcredit=1\">" + HtmlEscape(viewer.name) +
         "</a></strong><a href=\"home.php?mod=task&amp;item=new\">任务</a>"
         "<a href=\"member.php?mod=logging&amp;action=logout&amp;formhash=" +
         viewer.formhash + "\">退出</a>";
  } else {
    p += "<a href=\"member.php?mod=logging&amp;action=login\">登录</a>";
  }
  p += "</span>\n<a href=\"forum.php\">" + std::string(kForumName) + "</a>\n</div></div>\n";
  p += "<div class=\"wp\">\n<div id=\"pt\"><a href=\"forum.php\">" + std::string(kForumName) +
       "</a> &rsaquo; <a href=\"forum.php?mod=forumdisplay&fid=" + t.fid + "\">" + BoardName(t.fid) +
       "</a> &rsaquo; <a href=\"forum.php?mod=viewthread&amp;tid=" + t.tid + "\">" + HtmlEscape(title) + "</a></div>\n";
  p += "<h1 id=\"thread_subject\">" + HtmlEscape(title) + "</h1>\n";
  p +=
      "<div class=\"pl\" id=\"post_" + t.tid + "\"><div class=\"pi\"><strong>" + kAuthors[n % kAuthors.size()] +
      "</strong> 楼主 | 查看: " + std::to_string(100 + n % 900) + " | 回复: " + std::to_string(t.replies.size()) +
      "</div>\n<div class=\"t_f\">如题，大家来说说看。欢迎各位朋友回帖交流，文明发言，共同维护论坛环境。</div></div>\n";
  for (const ThreadReply& r : t.replies) {
    p += "<div class=\"pl\" id=\"post_" + std::to_string(r.pid) + "\"><div class=\"pi\"><strong>" + HtmlEscape(r.user) +
         "</strong> 发表于 " + TimeText(r.at) + "</div>\n<div class=\"t_f\">" + HtmlEscape(r.messageUtf8) +
         "</div></div>\n";
  }
  p += "<div class=\"pl\"><a href=\"forum.php?mod=misc&amp;action=recommend&amp;do=add&amp;tid=" + t.tid +
       "&amp;hash=" + viewer.formhash +
       "&amp;ajaxmenu=1&amp;inajax=1&amp;ajaxtarget=recommend_add_menu_content\" "
       "id=\"recommend_add\">支持</a></div>\n";
  if (t.closed) {
    p += "<div class=\"notice\">本主题已关闭，不能回复</div>\n";
  } else if (!signedIn) {
    p += "<div class=\"notice\">您需要登录才可以回帖 <a "
         "href=\"member.php?mod=logging&amp;action=login\">登录</a></div>\n";
  } else {
    p += "<form method=\"post\" autocomplete=\"off\" id=\"fastpostform\" action=\"forum.php?mod=post&amp;action=reply"
         "&amp;fid=" +
         t.fid + "&amp;tid=" + t.tid +
         "&amp;extra=page%3D1&amp;replysubmit=yes\">\n"
         "<input type=\"hidden\" name=\"formhash\" value=\"" +
         viewer.formhash +
         "\" />\n<input type=\"hidden\" name=\"subject\" value=\"  \" />\n"
         "<input type=\"hidden\" name=\"connect_publish_t\" value=\"0\" />\n"
         "<textarea name=\"message\" id=\"fastpostmessage\" rows=\"5\"></textarea>\n"
         "<button type=\"submit\" name=\"replysubmit\" value=\"true\">发表回复</button>\n</form>\n";
  }
  p += "<p class=\"pi\">" + std::string(kForumName) + "，本机练习用论坛。</p>\n</div>\n</body>\n</html>\n";
  return p;
}

std::string ThreadNotFoundPage(text::Charset charset, const std::string& notice) {
  return SimplePage("提示信息", "<div class=\"notice\">" + HtmlEscape(notice) + "</div>", charset);
}

std::string IndexPage(const Viewer& viewer, const std::string& host, size_t acceptedPosts) {
  std::string b;
  if (viewer.name.empty()) {
    b += "<div class=\"notice\">您还没有登录。<a href=\"member.php?mod=logging&amp;action=login\">登录</a>"
         "（任意用户名，密码 practice）</div>\n";
  } else {
    b += "<div class=\"notice\">signed in as <strong>" + HtmlEscape(viewer.name) +
         "</strong> | <a href=\"home.php?mod=spacecp&amp;ac=credit&amp;showcredit=1\">积分</a>"
         " | <a href=\"home.php?mod=task&amp;item=new\">任务</a>"
         " | <a href=\"member.php?mod=logging&amp;action=logout&amp;formhash=" +
         viewer.formhash + "\">退出</a></div>\n";
  }
  b += "<h2>" + std::string(kForumName) + "</h2>\n<p>已收到回复 " + std::to_string(acceptedPosts) + " 条。</p>\n<ul>\n";
  // A few threads of both page charsets: odd numbers give GBK pages, even ones UTF-8 pages.
  const std::array<std::pair<const char*, const char*>, 6> threads = {{{"2295529", "201"},
                                                                       {"2295530", "201"},
                                                                       {"3187421", "305"},
                                                                       {"3187422", "305"},
                                                                       {"4219338", "440"},
                                                                       {"4219343", "440"}}};
  for (const auto& [tid, page] : threads) {
    const std::string link = ThreadLink(tid, page);
    b += "<li><a href=\"" + HtmlEscape(link) + "\">" + ThreadTitle(tid) + "</a> <code>http://" + HtmlEscape(host) +
         HtmlEscape(link) + "</code></li>\n";
  }
  b += "</ul>\n";
  return SimplePage("首页", b);
}

std::string LoginPage(const std::string& failure) {
  std::string b;
  if (!failure.empty()) b += "<div class=\"notice\">" + HtmlEscape(failure) + "</div>\n";
  b += "<form method=\"post\" name=\"login\" id=\"loginform\" accept-charset=\"utf-8\" "
       "action=\"member.php?mod=logging&amp;action=login&amp;loginsubmit=yes\">\n"
       "<p><label>用户名 <input type=\"text\" name=\"username\" id=\"username\" autocomplete=\"off\" /></label></p>\n"
       "<p><label>密码 <input type=\"password\" name=\"password\" id=\"password\" /></label></p>\n"
       "<p><label><input type=\"checkbox\" name=\"cookietime\" id=\"cookietime\" value=\"2592000\" />"
       " 自动登录</label></p>\n"
       "<p><button type=\"submit\" name=\"loginsubmit\" value=\"true\">登录</button></p>\n"
       "<p>练习论坛接受任意用户名，密码为 practice。</p>\n</form>";
  return SimplePage("登录", b);
}

std::string SignInPromptPage() {
  return SimplePage("提示信息",
                    "<div class=\"notice\">您需要先登录才能继续本操作 "
                    "<a href=\"member.php?mod=logging&amp;action=login\">登录</a></div>");
}

std::string CreditPage(const Viewer& v, const Credit& c) {
  std::string b;
  b += "<div id=\"toptb\"><strong class=\"vwmy\"><a href=\"home.php?mod=space&amp;uid=" + std::to_string(v.uid) +
       "\" target=\"_blank\" title=\"访问我的空间\">" + HtmlEscape(v.name) + "</a></strong></div>\n";
  b += "<ul class=\"creditl\">\n<li class=\"xi1\"><em> 金钱: </em>" + std::to_string(c.money) +
       "  &nbsp; </li>\n<li><em> 威望: </em>0  &nbsp; </li>\n"
       "<li class=\"cl\"><em>积分: </em>" +
       std::to_string(c.points) + " <span class=\"xg1\">( 回帖与任务可得积分 )</span></li>\n</ul>\n";
  b += "<p>用户组: <a href=\"home.php?mod=spacecp&amp;ac=usergroup\" id=\"g_upmine\" "
       "onclick=\"ajaxget(this.href, showUpgradeinfo)\">Lv." +
       std::to_string(c.level) + "</a></p>\n<div id=\"g_upmine_menu\"><p>距离下一级还需 " +
       std::to_string(c.pointsToNextLevel) + " 积分</p></div>";
  return SimplePage("积分", b);
}

std::string NoticePage(const std::string& notice, bool taskArea) {
  std::string b = "<div class=\"notice\">" + notice + "</div>\n";
  if (taskArea) b += "<p><a href=\"home.php?mod=task&amp;item=new\">返回任务列表</a></p>";
  return SimplePage(taskArea ? "任务" : "提示信息", b);
}

std::string TaskListPage(const std::string& state) {
  return SimplePage("任务", "<h2>每日签到</h2>\n<p>" + state +
                                "</p>\n<p><a href=\"home.php?mod=task&amp;do=apply&amp;id=5\">申请任务</a> | "
                                "<a href=\"home.php?mod=task&amp;do=draw&amp;id=5\">领取奖励</a></p>");
}

std::string FastReplyAnswer(text::Charset charset, const std::string& phrase, const std::string& tid,
                            const std::string& fid, int pid) {
  std::string a = std::string("<?xml version=\"1.0\" encoding=\"") + text::CharsetName(charset) +
                  "\"?><root><![CDATA[<script type=\"text/javascript\" reload=\"1\">";
  if (pid > 0) {
    const std::string p = std::to_string(pid);
    a += "if(typeof succeedhandle_fastpost=='function') {succeedhandle_fastpost('forum.php?mod=viewthread&tid=" + tid +
         "&pid=" + p + "&page=1&extra=page%3D1#pid" + p + "', '" + phrase + "', {'fid':'" + fid + "','tid':'" + tid +
         "','pid':'" + p + "'});}";
  } else {
    a += "if(typeof errorhandle_fastpost=='function') {errorhandle_fastpost('" + phrase + "', {});}";
  }
  return a + "</script>]]></root>";
}

std::string AjaxMessage(text::Charset charset, const std::string& phrase) {
  return std::string("<?xml version=\"1.0\" encoding=\"") + text::CharsetName(charset) + "\"?><root><![CDATA[" +
         phrase + "]]></root>";
}

std::string PlainReplyPage(text::Charset charset, const std::string& phrase, const std::string& tid) {
  const std::string back = "forum.php?mod=viewthread&amp;tid=" + HtmlEscape(tid);
  return Head(charset, "提示信息") + "</head>\n<body>\n<div class=\"wp\">\n<div class=\"notice\">" + phrase +
         "</div>\n<p><a href=\"" + back + "\">返回主题</a></p>\n</div>\n</body>\n</html>\n";
}

std::string MakerUpdatePage(const std::string& version) {
  std::string p =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
      "<title>Vantrel 更新</title>\n</head>\n<body>\n<h1>Vantrel</h1>\n<ul>\n";
  if (!version.empty()) p += "<li>官方版本：" + HtmlEscape(version) + "</li>\n";
  p += "<li>本页是练习用的下载站。</li>\n</ul>\n<p><a href=\"/\">下载页</a></p>\n</body>\n</html>\n";
  return p;
}

std::string MakerIndexPage() {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
         "<title>Vantrel 下载</title>\n</head>\n<body>\n<h1>Vantrel 下载</h1>\n"
         "<p>练习下载站不提供安装包；请从源码构建。</p>\n"
         "<p><a href=\"/Bypass/BYP2-3.html\">版本信息</a></p>\n</body>\n</html>\n";
}

}  // namespace vantrel::practice::pages
