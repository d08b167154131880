/*
 * Assembles the practice forum's HTML pages and its XML answers to fast replies as strings, in a
 * simple layout and, in the stock namespace, a second one with its own header and styles. A page
 * function gets the viewer, the site settings and the data to show, fills in a body and passes it
 * to a shared frame: Head or SimplePage for the first layout, StockDocument for the second.
 * Titles, authors and view counts are computed from the thread number, so lists and thread pages
 * agree without stored data. Markup order matters in the thread pages, because their readers take
 * the first occurrence of certain markers.
 */
#include "forum_pages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>

namespace vantrel::practice::pages {
namespace {

using text::HtmlEscape;

constexpr const char* kForumName = "练习论坛";

// ThreadTitle picks from this table by a hash modulo its size, so adding, removing or moving an
// entry changes the titles of existing threads.
constexpr std::array<const char*, 12> kTitles = {
    "新人报到，请多关照",   "今天的活动奖励领到了吗", "关于新版本更新的一点看法", "求助：任务卡住了怎么办",
    "分享一下我的攻略心得", "周末组队，有人一起吗",   "这个副本到底怎么打",       "晒晒我的新装备",
    "版主辛苦了，节日快乐", "每日签到任务说明",       "新手常见问题汇总（必看）", "说说你最喜欢的地图",
};

// An author's uid on the list pages is 1001 plus the index here, so the order ties names to uids.
// The table's size also decides who wrote which thread.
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

// Reads leading digits and stops at the first other character: "12a3" gives 12, while an empty
// text or one that starts with a letter gives 0. It never throws, unlike std::stoi; a number too
// long for 64 bits wraps around.
uint64_t TidNumber(const std::string& tid) {
  uint64_t n = 0;
  for (const char c : tid) {
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  return n;
}

// This only declares the charset. The strings in these functions are put together as they are,
// without conversion, so the bytes must be brought into the declared charset after the page is
// built.
std::string Meta(text::Charset charset) {
  return std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + text::CharsetName(charset) +
         "\" />\n";
}

// Leaves the head element open on purpose: ThreadPage still adds its script there, and each caller
// writes the closing tag and the body itself.
std::string Head(text::Charset charset, const std::string& title) {
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n" +
         Meta(charset) + "<title>" + HtmlEscape(title) + " - " + kForumName + "</title>\n" + kStyle + "\n";
}

// The title is escaped in Head, but bodyHtml goes in as markup, so callers must escape the plain
// text they put into it. Pages that name no charset are declared as UTF-8.
std::string SimplePage(const std::string& title, const std::string& bodyHtml,
                       text::Charset charset = text::Charset::Utf8) {
  return Head(charset, title) + "</head>\n<body>\n<div class=\"wp\">\n<div id=\"pt\"><a href=\"forum.php\">" +
         kForumName + "</a></div>\n" + bodyHtml + "\n</div>\n</body>\n</html>\n";
}

// Shows a reply's time in the machine's own zone, whereas ForumTime always uses UTC+8. The text is
// 16 characters long, well within the buffer.
std::string TimeText(std::time_t at) {
  std::tm tm{};
  localtime_r(&at, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// The ampersands are raw, so the result must be escaped before it goes into HTML. The "%3D" is an
// encoded equals sign: it keeps "page=201" together as the value of the extra parameter instead of
// making it a parameter of its own.
std::string ThreadLink(const std::string& root, const std::string& tid, const std::string& page) {
  return root + "forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D" + page;
}

// The index's list items: a few threads of both page charsets (odd numbers
// give GBK pages, even ones UTF-8 pages), each with its address in full.
std::string IndexThreads(const std::string& host, const std::string& root) {
  // These numbers have seven digits, so BoardOfThread finds no board for them: they appear on the
  // index but in no board's list. The second value is the list page carried in the link.
  static constexpr std::array<std::pair<const char*, const char*>, 6> kThreads = {{{"2295529", "201"},
                                                                                   {"2295530", "201"},
                                                                                   {"3187421", "305"},
                                                                                   {"3187422", "305"},
                                                                                   {"4219338", "440"},
                                                                                   {"4219343", "440"}}};
  std::string items;
  for (const auto& [tid, page] : kThreads) {
    // The link is built once with raw ampersands and escaped at both uses, so the href and the
    // visible full address name the same target. The title needs no escaping, as the entries of
    // kTitles hold no markup characters.
    const std::string link = ThreadLink(root, tid, page);
    items += "<li><a href=\"" + HtmlEscape(link) + "\">" + ThreadTitle(tid) + "</a> <code>http://" + HtmlEscape(host) +
             HtmlEscape(link) + "</code></li>\n";
  }
  return items;
}

// Declared here because UserGroupPage calls it before its definition, which stands in the second
// unnamed namespace below. Both blocks are the same namespace within one source file, so this
// names that very function.
std::string GroupSummary(const Viewer& viewer);

// A time as the forum shows it, in the forum's own zone (UTC+8) whatever the machine's.
std::string ForumTime(int64_t at, const char* format) {
  // Adds eight hours and then formats as UTC, so the machine's zone plays no part. The time
  // 1733000000 is 20:53 in UTC and comes out as 04:53 of the following day.
  const std::time_t t = static_cast<std::time_t>(at + 8 * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// A board's address as the front page writes it: a raw '&', or the rewrite rule's path.
std::string BoardLink(const Board& b, const Site& site) {
  // The rewritten path carries the page number, fixed at 1 here: board 36 gives "forum-36-1.html".
  // BoardIndex puts the result into its attributes without escaping, which is what leaves the
  // ampersand raw.
  return site.rewrite ? "forum-" + b.fid + "-1.html" : "forum.php?mod=forumdisplay&fid=" + b.fid;
}

// The address of a page of a board's list, as its pager and its order links write it.
std::string ListLink(const Board& b, const Site& site, int page, bool newestThreadFirst) {
  // The rewritten path has room for a board and a page but not for an order, so the newest-thread
  // order keeps the query form even with rewriting on.
  if (site.rewrite && !newestThreadFirst) return "forum-" + b.fid + "-" + std::to_string(page) + ".html";
  std::string link = "forum.php?mod=forumdisplay&amp;fid=" + b.fid;
  if (newestThreadFirst) link += "&amp;filter=author&amp;orderby=dateline";
  // Page 1 is written without a page parameter. Page 3 of board 2 in the newest-thread order
  // therefore ends in "fid=2", the two order parameters and "page=3", each joined by an escaped
  // ampersand.
  if (page > 1) link += "&amp;page=" + std::to_string(page);
  return link;
}

// The boards the viewer may see, under their categories.
std::string BoardIndex(const Viewer& viewer, const Site& site) {
  std::string out = "<div id=\"boards\">\n";
  // Holds the category whose table is open; empty means none is. Boards of one category must stand
  // next to each other in Boards(), or that category's heading would be written twice.
  std::string gid;
  for (const Board& b : Boards()) {
    // Skipping comes before the category check, so a category whose boards are all hidden from a
    // guest opens no heading and no empty table.
    if (b.membersOnly && viewer.name.empty()) continue;
    if (b.gid != gid) {
      if (!gid.empty()) out += "</table>\n</div>\n";
      gid = b.gid;
      out += "<div class=\"bm bmw cl\">\n<div class=\"bm_h cl\"><h2><a href=\"forum.php?gid=" + b.gid + "\">" +
             HtmlEscape(b.category) + "</a></h2></div>\n<table class=\"fl_tb\" cellspacing=\"0\" cellpadding=\"0\">\n";
    }
    const std::string link = BoardLink(b, site);
    const std::string name = HtmlEscape(b.name);
    out += "<tr>\n<td class=\"fl_icn\"><a href=\"" + link + "\" title=\"" + name +
           "\"><img src=\"static/image/common/forum.gif\" alt=\"" + name + "\" /></a></td>\n<td><h2><a href=\"" + link +
           "\">" + name + "</a></h2><p class=\"xg2\">" + HtmlEscape(b.description) +
           "</p></td>\n<td class=\"fl_i\"><span class=\"xi2\">" + std::to_string(b.ThreadCount()) +
           "</span> / 主题</td>\n</tr>\n";
  }
  // Closes the last category's table. With no visible board none was opened, so nothing may be
  // closed.
  if (!gid.empty()) out += "</table>\n</div>\n";
  return out + "</div>\n";
}

// One thread's row of a list: an icon link, the title link, the author, the
// reply and view counts, and the last reply.
std::string ThreadRow(const std::string& tid, bool pinned, size_t replies, int listPage, const Site& site) {
  // Author, last replier and view count follow from the number. Thread 2003 gives author index 5
  // (2003 % 6), last replier index 4 ((333 + 1) % 6) and 303 views (100 + 203).
  const uint64_t n = TidNumber(tid);
  // Both forms are ready for use in an attribute, since the ampersands are already escaped;
  // escaping the link again would break it. The list page travels along, as the last number of the
  // path or inside the extra parameter.
  const std::string link =
      site.rewrite ? "thread-" + tid + "-1-" + std::to_string(listPage) + ".html"
                   : "forum.php?mod=viewthread&amp;tid=" + tid + "&amp;extra=page%3D" + std::to_string(listPage);
  const std::string author = kAuthors[n % kAuthors.size()];
  const size_t lastBy = (n / kAuthors.size() + 1) % kAuthors.size();
  std::string r = std::string("<tbody id=\"") + (pinned ? "stickthread_" : "normalthread_") + tid + "\">\n<tr>\n";
  r += "<td class=\"icn\"><a href=\"" + link + "\" title=\"" + (pinned ? "置顶主题 - " : "") +
       "新窗口打开\" target=\"_blank\"><img src=\"static/image/common/" + (pinned ? "pin_1.gif" : "folder_common.gif") +
       "\" /></a></td>\n";
  r += "<th class=\"common\"><a href=\"" + link + "\" onclick=\"atarget(this)\" class=\"s xst\">" +
       HtmlEscape(ThreadTitle(tid)) + "</a></th>\n";
  // The uid must use the same index as the author's name, so that a name always links to one uid.
  r += "<td class=\"by\"><cite><a href=\"home.php?mod=space&amp;uid=" + std::to_string(1001 + n % kAuthors.size()) +
       "\" c=\"1\">" + author + "</a></cite><em><span>" + ForumTime(ThreadPostedAt(tid), "%Y-%m-%d") +
       "</span></em></td>\n";
  r += "<td class=\"num\"><a href=\"" + link + "\" class=\"xi2\">" + std::to_string(replies) + "</a><em>" +
       std::to_string(100 + n % 900) + "</em></td>\n";
  r += "<td class=\"by\"><cite><a href=\"home.php?mod=space&amp;uid=" + std::to_string(1001 + lastBy) + "\" c=\"1\">" +
       kAuthors[lastBy] + "</a></cite><em><a href=\"forum.php?mod=redirect&amp;tid=" + tid +
       "&amp;goto=lastpost#lastpost\">" + ForumTime(ThreadLastReplyAt(tid), "%Y-%m-%d %H:%M") + "</a></em></td>\n";
  return r + "</tr>\n</tbody>\n";
}

// The pager: the pages around this one, the page count and the next page; none for a single page.
std::string Pager(const Board& b, const Site& site, int page, bool newestThreadFirst) {
  // The page must lie between 1 and Pages(). Every page number is listed without gaps, the current
  // one as plain bold text and the others as links in the same order of threads.
  const int pages = b.Pages();
  if (pages <= 1) return {};
  std::string p = "<div class=\"pg\">";
  if (page > 1) p += "<a href=\"" + ListLink(b, site, page - 1, newestThreadFirst) + "\" class=\"prev\">上一页</a>";
  for (int i = 1; i <= pages; ++i) {
    if (i == page) {
      p += "<strong>" + std::to_string(i) + "</strong>";
    } else {
      p += "<a href=\"" + ListLink(b, site, i, newestThreadFirst) + "\">" + std::to_string(i) + "</a>";
    }
  }
  const std::string count = std::to_string(pages);
  p += "<label><input type=\"text\" name=\"custompage\" class=\"px\" size=\"2\" title=\"输入页码，按回车快速跳转\" "
       "value=\"" +
       std::to_string(page) + "\" /><span title=\"共 " + count + " 页\"> / " + count + " 页</span></label>";
  if (page < pages) p += "<a href=\"" + ListLink(b, site, page + 1, newestThreadFirst) + "\" class=\"nxt\">下一页</a>";
  return p + "</div>\n";
}

// What a board's page shows under the forum's header, in either layout.
std::string BoardContent(const BoardListing& l, const Site& site) {
  // The board pointer is followed without a check, so the caller must have found the board before
  // asking for the page.
  const Board& b = *l.board;
  const std::string name = HtmlEscape(b.name);
  std::string c = "<div id=\"pt\" class=\"bm cl\"><a href=\"forum.php\">" + std::string(kForumName) +
                  "</a> <em>&rsaquo;</em> <a href=\"forum.php?gid=" + b.gid + "\">" + HtmlEscape(b.category) +
                  "</a> <em>&rsaquo;</em> <a href=\"" + ListLink(b, site, 1, false) + "\">" + name + "</a></div>\n";
  c += "<div class=\"bm_h cl\"><h1 class=\"xs2\">" + name +
       "</h1> <span class=\"xs1 xw0 i\">主题: " + std::to_string(b.ThreadCount()) + "</span></div>\n";
  c += "<div id=\"threadlist\" class=\"tl bm bmw\">\n<div class=\"th\"><table cellspacing=\"0\" "
       "cellpadding=\"0\"><tr><th>";
  // The two order links both lead to page 1, since a position in one order means nothing in the
  // other. The class "xw1" marks the order now shown.
  c += std::string("<a href=\"") + ListLink(b, site, 1, false) + "\"" + (l.newestThreadFirst ? "" : " class=\"xw1\"") +
       ">最后发表</a> <a href=\"" + ListLink(b, site, 1, true) + "\"" + (l.newestThreadFirst ? " class=\"xw1\"" : "") +
       ">发帖时间</a></th><td class=\"by\">作者</td><td class=\"num\">回复/查看</td><td class=\"by\">最后发表</td>"
       "</tr></table></div>\n";
  c += "<table summary=\"forum_" + b.fid + "\" id=\"threadlisttableid\" cellspacing=\"0\" cellpadding=\"0\">\n";
  // Relies on PageThreads putting the pinned threads first on page 1. The minimum keeps the count
  // within the rows when the listing holds fewer threads than the board has pinned.
  const size_t pinnedHere = l.page == 1 ? std::min(b.pinned.size(), l.tids.size()) : 0;
  for (size_t i = 0; i < l.tids.size(); ++i) {
    // The separator goes before the first ordinary thread, and only with pinned ones above it. On
    // page 1 of board 2, rows 0 and 1 are pinned and the separator precedes row 2; a page of
    // pinned threads alone gets none.
    if (i == pinnedHere && pinnedHere > 0) {
      c += "<tbody id=\"separatorline\"><tr class=\"ts\"><td>&nbsp;</td><th>版块主题</th><td>&nbsp;</td>"
           "<td>&nbsp;</td><td>&nbsp;</td></tr></tbody>\n";
    }
    // The reply counts run parallel to the thread numbers. A list of counts that is too short is
    // allowed, and the threads beyond its end show 0.
    c += ThreadRow(l.tids[i], i < pinnedHere, i < l.replies.size() ? l.replies[i] : 0, l.page, site);
  }
  c += "</table>\n</div>\n";
  c += Pager(b, site, l.page, l.newestThreadFirst);
  return c;
}

}  // namespace

std::string ThreadTitle(const std::string& tid) {
  // The multiplication is cut to 32 bits and its top 12 bits choose the title, which scatters
  // neighbouring numbers: thread 1 gives 2531 % 12 = 11 and thread 2 gives 966 % 12 = 6. The same
  // number always gives the same title, so lists and thread pages match.
  const uint32_t mixed = static_cast<uint32_t>(TidNumber(tid) * 2654435761u);
  return kTitles[(mixed >> 20) % kTitles.size()];
}

// These names are written here and again in the board table of forum_boards.cpp; a name changed in
// one place must be changed in the other, or lists and breadcrumbs disagree.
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
  // Written at the very start of the body so that it precedes the first formhash. The form
  // attribute ties the field to the fast-reply form further down, which has no posttime of its
  // own; without it the browser would not send the value with a reply.
  p += "<div id=\"append_parent\"><input type=\"hidden\" form=\"fastpostform\" name=\"posttime\" id=\"posttime\" "
       "value=\"" +
       postTime + "\" /></div>\n";
  p += "<div id=\"toptb\"><div class=\"wp\">\n<span class=\"y\">";
  // This link is written for guests as well, so the page's first formhash is the viewer's own
  // whether or not somebody is signed in.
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
  // The ampersand before "fid" in the board link is raw, unlike those around it, because readers
  // search for that exact text. The form's address further down writes it escaped and so does not
  // match.
  p += "<div class=\"wp\">\n<div id=\"pt\"><a href=\"forum.php\">" + std::string(kForumName) +
       "</a> &rsaquo; <a href=\"forum.php?mod=forumdisplay&fid=" + t.fid + "\">" + BoardName(t.fid) +
       "</a> &rsaquo; <a href=\"forum.php?mod=viewthread&amp;tid=" + t.tid + "\">" + HtmlEscape(title) + "</a></div>\n";
  p += "<h1 id=\"thread_subject\">" + HtmlEscape(title) + "</h1>\n";
  // The author and view count use the same arithmetic as ThreadRow, so the thread page repeats
  // what the board's list showed. The opening post takes the thread number as its id, while
  // replies use their pid.
  p +=
      "<div class=\"pl\" id=\"post_" + t.tid + "\"><div class=\"pi\"><strong>" + kAuthors[n % kAuthors.size()] +
      "</strong> 楼主 | 查看: " + std::to_string(100 + n % 900) + " | 回复: " + std::to_string(t.replies.size()) +
      "</div>\n<div class=\"t_f\">如题，大家来说说看。欢迎各位朋友回帖交流，文明发言，共同维护论坛环境。</div></div>\n";
  for (const ThreadReply& r : t.replies) {
    // User names and messages come from outside the page and are escaped here, so a message
    // containing markup is shown as text.
    p += "<div class=\"pl\" id=\"post_" + std::to_string(r.pid) + "\"><div class=\"pi\"><strong>" + HtmlEscape(r.user) +
         "</strong> 发表于 " + TimeText(r.at) + "</div>\n<div class=\"t_f\">" + HtmlEscape(r.messageUtf8) +
         "</div></div>\n";
  }
  p += "<div class=\"pl\"><a href=\"forum.php?mod=misc&amp;action=recommend&amp;do=add&amp;tid=" + t.tid +
       "&amp;hash=" + viewer.formhash +
       "&amp;ajaxmenu=1&amp;inajax=1&amp;ajaxtarget=recommend_add_menu_content\" "
       "id=\"recommend_add\">支持</a></div>\n";
  // The order of the cases matters: a closed thread says so to guests and members alike, and only
  // an open thread asks a guest to sign in. The reply form is left for a signed-in viewer of an
  // open thread.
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
  return MessagePage(charset, notice);
}

// Takes plain text and escapes it. NoticePage, by contrast, takes ready markup, so the two cannot
// be swapped without changing what the caller passes.
std::string MessagePage(text::Charset charset, const std::string& message) {
  return SimplePage("提示信息", "<div class=\"notice\">" + HtmlEscape(message) + "</div>", charset);
}

// The host is used only for the full addresses shown beside the thread links; the links themselves
// start with the site's root. An empty viewer name means a guest, as in the other pages.
std::string IndexPage(const Viewer& viewer, const std::string& host, size_t acceptedPosts, const Site& site) {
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
  b += IndexThreads(host, site.root);
  b += "</ul>\n";
  b += BoardIndex(viewer, site);
  return SimplePage("首页", b, site.charset);
}

// Only the header differs from the stock layout. The list itself comes from BoardContent in both,
// so a change to its rows or pager shows up in either layout.
std::string BoardPage(const BoardListing& listing, const Viewer& viewer, const Site& site) {
  std::string p = Head(site.charset, listing.board->name);
  p += "</head>\n<body id=\"nv_forum\" class=\"pg_forumdisplay\">\n<div id=\"toptb\"><div class=\"wp\">\n"
       "<span class=\"y\">";
  if (viewer.name.empty()) {
    p += "<a href=\"member.php?mod=logging&amp;action=login\">登录</a>";
  } else {
    p += "<strong>" + HtmlEscape(viewer.name) +
         "</strong><a href=\"member.php?mod=logging&amp;action=logout&amp;formhash=" + viewer.formhash + "\">退出</a>";
  }
  p += "</span>\n<a href=\"forum.php\">" + std::string(kForumName) + "</a>\n</div></div>\n<div class=\"wp\">\n";
  return p + BoardContent(listing, site) + "</div>\n</body>\n</html>\n";
}

std::string LoginPage(const std::string& failure) {
  std::string b;
  // An empty failure text stands for a first visit, so the form appears without a notice; after a
  // refused sign-in the reason is shown above the same form.
  if (!failure.empty()) b += "<div class=\"notice\">" + HtmlEscape(failure) + "</div>\n";
  // The accept-charset attribute makes the browser send the user name in UTF-8.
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
  // The name and the figures sit in fixed markup with their labels just before them, so a program
  // that reads the page depends on these tags and labels as well as on the numbers.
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
  // The notice goes in as markup, without escaping, so it may contain links; plain text has to be
  // escaped by the caller.
  std::string b = "<div class=\"notice\">" + notice + "</div>\n";
  if (taskArea) b += "<p><a href=\"home.php?mod=task&amp;item=new\">返回任务列表</a></p>";
  return SimplePage(taskArea ? "任务" : "提示信息", b);
}

std::string TaskListPage(const std::string& state, int taskId) {
  const std::string id = std::to_string(taskId);
  // The state text is inserted as markup, too. Applying and drawing differ only in the "do"
  // parameter and share one task id.
  return SimplePage(
      "任务", "<h2>每日签到</h2>\n<p>" + state + "</p>\n<p><a href=\"home.php?mod=task&amp;do=apply&amp;id=" + id +
                  "\">申请任务</a> | <a href=\"home.php?mod=task&amp;do=draw&amp;id=" + id + "\">领取奖励</a></p>");
}

const std::vector<MemberGroup>& MemberGroups() {
  // The ranges include the low end and exclude the high end, and each starts where the one before
  // stops, so there is no gap. A high end of -1 means no upper limit and belongs in the last
  // entry.
  static const std::vector<MemberGroup> groups = {
      {"新手上路", 0, 50},     {"注册会员", 50, 200},    {"中级会员", 200, 500},
      {"高级会员", 500, 1000}, {"金牌会员", 1000, 3000}, {"论坛元老", 3000, -1},
  };
  return groups;
}

std::string GroupOf(long points) {
  const std::vector<MemberGroup>& groups = MemberGroups();
  for (const MemberGroup& g : groups) {
    // With 199 points the second group matches (50 to 200); with 200 it no longer does and the
    // third is taken. The test for a negative high end comes first, since no count of points would
    // lie below -1.
    if (points >= g.low && (g.high < 0 || points < g.high)) return g.name;
  }
  return groups.front().name;  // below the lowest floor: points are never negative, but stay in a group
}

std::string UserGroupPage(const Viewer& viewer) { return SimplePage("用户组", GroupSummary(viewer)); }

std::string FastReplyAnswer(text::Charset charset, const std::string& phrase, const std::string& tid,
                            const std::string& fid, int pid) {
  // The CDATA section lets the script hold raw ampersands and quotes inside XML. The inserted
  // texts must not contain "]]>", which would end the section early.
  std::string a = std::string("<?xml version=\"1.0\" encoding=\"") + text::CharsetName(charset) +
                  "\"?><root><![CDATA[<script type=\"text/javascript\" reload=\"1\">";
  // A positive pid means the reply was accepted and selects the success handler; zero or less
  // selects the error handler, and then tid and fid are not used.
  if (pid > 0) {
    const std::string p = std::to_string(pid);
    // The pid appears three times, as query parameter, as page anchor and in the data object. The
    // phrase stands in a quoted script string, so a single quote in it would end the string.
    a += "if(typeof succeedhandle_fastpost=='function') {succeedhandle_fastpost('forum.php?mod=viewthread&tid=" + tid +
         "&pid=" + p + "&page=1&extra=page%3D1#pid" + p + "', '" + phrase + "', {'fid':'" + fid + "','tid':'" + tid +
         "','pid':'" + p + "'});}";
  } else {
    a += "if(typeof errorhandle_fastpost=='function') {errorhandle_fastpost('" + phrase + "', {});}";
  }
  return a + "</script>]]></root>";
}

std::string AjaxMessage(text::Charset charset, const std::string& phrase) {
  // Has the same XML shell as FastReplyAnswer but carries the bare phrase without a script, so no
  // handler is called on the page.
  return std::string("<?xml version=\"1.0\" encoding=\"") + text::CharsetName(charset) + "\"?><root><![CDATA[" +
         phrase + "]]></root>";
}

std::string PlainReplyPage(text::Charset charset, const std::string& phrase, const std::string& tid) {
  const std::string back = "forum.php?mod=viewthread&amp;tid=" + HtmlEscape(tid);
  // Here the phrase is inserted as markup while the thread number is escaped for the link back.
  // Calling Head directly leaves out the forum link that SimplePage would add at the top.
  return Head(charset, "提示信息") + "</head>\n<body>\n<div class=\"wp\">\n<div class=\"notice\">" + phrase +
         "</div>\n<p><a href=\"" + back + "\">返回主题</a></p>\n</div>\n</body>\n</html>\n";
}

namespace {

std::string GroupSummary(const Viewer& viewer) {
  std::string b = "<p>我的用户组: " + viewer.group +
                  "</p>\n<table class=\"tdat\">\n<tr><th>用户组</th><th>积分下限</th><th>积分上限</th></tr>\n";
  for (const MemberGroup& g : MemberGroups()) {
    b += std::string("<tr><th>") + g.name + "</th><td>" + std::to_string(g.low) + "</td><td>" +
         (g.high < 0 ? std::string("-") : std::to_string(g.high)) + "</td></tr>\n";
  }
  return b + "</table>";
}

// The stock layout: the logo on the left of a 1200 px header, the sign-in
// form or the member's links floated right, so that they start at 900 px.
constexpr const char* kStockStyle =
    "<style type=\"text/css\">"
    "body{font:12px/1.5 Tahoma,Helvetica,sans-serif;margin:0;background:#fff;color:#444}"
    "a{color:#333;text-decoration:none}"
    ".wp{width:1200px;margin:0 auto}"
    ".cl:after{content:\".\";display:block;height:0;clear:both;visibility:hidden}"
    ".z{float:left}.y{float:right}.xi2{color:#369}.xg1{color:#999}"
    "#hd{background:#f5f8fa;border-bottom:1px solid #c2d5e3}"
    "#hd .hdc{min-height:72px}"
    "#hd h2{float:left;margin:0;padding:20px 0;font-size:24px}"
    "#lsform,#um{float:right;width:300px;padding:8px 0;line-height:28px}"
    "#lsform .px{width:110px}"
    "#pt{padding:10px 0}#pt em{margin:0 4px}"
    "#pgt{padding:6px 0}"
    ".pl{border:1px solid #c2d5e3;margin-bottom:8px;padding:10px}"
    ".pi{color:#888;border-bottom:1px dashed #ddd;margin-bottom:6px}"
    ".pn{padding:2px 10px}"
    "#messagetext{margin:40px auto;width:600px;border:1px solid #c2d5e3;padding:20px}"
    ".alert_error p:first-child{color:#c00}.alert_right p:first-child{color:#080}"
    ".tdat{border-collapse:collapse}.tdat th,.tdat td{border:1px solid #ddd;padding:4px 10px}"
    "#ft{color:#999;padding:20px 0}"
    "textarea{width:100%}"
    "</style>\n"
    // What the page's links and forms call; the practice forum needs no pop-ups.
    "<script type=\"text/javascript\">function showWindow(k, url) {} function delayShow(o, f) {} "
    "function showUpgradeinfo() {} function fastpostvalidate(f) { return true; }</script>\n";

std::string StockHeader(const Viewer& v) {
  std::string h = "<div id=\"hd\"><div class=\"wp\"><div class=\"hdc cl\">\n<h2><a href=\"forum.php\" title=\"" +
                  std::string(kForumName) + "\">" + kForumName + "</a></h2>\n";
  // The header comes before the page's content, so its formhash is the first one on a stock page:
  // a hidden field of the sign-in form for a guest, part of the sign-out link for a member.
  if (v.name.empty()) {
    h += "<form method=\"post\" autocomplete=\"off\" id=\"lsform\" "
         "action=\"member.php?mod=logging&amp;action=login&amp;loginsubmit=yes&amp;infloat=yes&amp;lssubmit=yes\">\n"
         "<input type=\"hidden\" name=\"formhash\" value=\"" +
         v.formhash +
         "\" />\n"
         "<input type=\"text\" name=\"username\" id=\"ls_username\" class=\"px vm\" />\n"
         "<input type=\"password\" name=\"password\" id=\"ls_password\" class=\"px vm\" />\n"
         "<label><input type=\"checkbox\" name=\"cookietime\" id=\"ls_cookietime\" value=\"2592000\" "
         "/>自动登录</label>\n"
         "<button type=\"submit\" class=\"pn vm\">登录</button> <a href=\"member.php?mod=register\">立即注册</a>\n"
         "</form>\n";
  } else {
    h += "<div id=\"um\">\n<p><strong class=\"vwmy\"><a href=\"home.php?mod=space&amp;uid=" + std::to_string(v.uid) +
         "\" target=\"_blank\" title=\"访问我的空间\">" + HtmlEscape(v.name) +
         "</a></strong> <span class=\"pipe\">|</span> <a href=\"home.php?mod=task&amp;item=new\">任务</a> "
         "<span class=\"pipe\">|</span> <a href=\"member.php?mod=logging&amp;action=logout&amp;formhash=" +
         v.formhash +
         "\">退出</a></p>\n"
         "<p><a href=\"home.php?mod=spacecp&amp;ac=credit&amp;showcredit=1\" id=\"extcreditmenu\">积分</a> "
         "<span class=\"pipe\">|</span> <a href=\"home.php?mod=spacecp&amp;ac=usergroup\" id=\"g_upmine\" "
         "class=\"xi2\" onmouseover=\"delayShow(this, showUpgradeinfo)\">用户组: " +
         v.group + "</a></p>\n</div>\n";
  }
  return h + "</div></div></div>\n";
}

// A whole stock page; headScript goes into the head right after the charset.
std::string StockDocument(text::Charset charset, const std::string& title, const std::string& headScript,
                          const std::string& bodyId, const Viewer& viewer, const std::string& content) {
  // The charset declaration goes first so that it stands before any text that depends on it. The
  // title is escaped here, whereas headScript and content are taken as finished markup.
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n" +
         Meta(charset) + headScript + "<title>" + HtmlEscape(title) + " - " + kForumName + "</title>\n" + kStockStyle +
         "</head>\n<body id=\"" + bodyId + "\">\n" + StockHeader(viewer) + "<div id=\"wp\" class=\"wp\">\n" + content +
         "\n</div>\n<div id=\"ft\" class=\"wp cl\">" + kForumName + "，本机练习用论坛。</div>\n</body>\n</html>\n";
}

std::string Wrapped(text::Charset charset, const std::string& cdata) {
  // The shared shell of the stock answers; what is passed in must not contain "]]>", or the CDATA
  // section would end there.
  return std::string("<?xml version=\"1.0\" encoding=\"") + text::CharsetName(charset) + "\"?><root><![CDATA[" + cdata +
         "]]></root>";
}

}  // namespace

namespace stock {

std::string IndexPage(const Viewer& viewer, const std::string& host, size_t acceptedPosts, const Site& site) {
  std::string b = "<div id=\"pt\" class=\"bm cl\"><a href=\"forum.php\">" + std::string(kForumName) + "</a></div>\n";
  // The hint points at the sign-in form in the header, which StockHeader writes only for guests,
  // so both are tied to the same empty name.
  if (viewer.name.empty()) b += "<p class=\"xg1\">在页首填写任意用户名与密码 practice 即可进入。</p>\n";
  b += "<p>已收到回复 " + std::to_string(acceptedPosts) + " 条。</p>\n<ul>\n";
  b += IndexThreads(host, site.root);
  b += "</ul>";
  b += "\n" + BoardIndex(viewer, site);
  return StockDocument(site.charset, "首页", "", "nv_forum", viewer, b);
}

std::string BoardPage(const BoardListing& listing, const Viewer& viewer, const Site& site) {
  // Uses BoardContent like the simple layout, and therefore needs a board pointer that is not null
  // as well.
  return StockDocument(site.charset, listing.board->name, "", "nv_forum", viewer, BoardContent(listing, site));
}

std::string ThreadPage(const ThreadView& t, const Viewer& viewer, const std::string& postTime, size_t minBytes,
                       size_t maxBytes) {
  const std::string title = ThreadTitle(t.tid);
  const uint64_t n = TidNumber(t.tid);
  // Scrapers take the first occurrence of each marker: the charset, "tid =
  // parseInt('" here, the member's sign-out "formhash=" in the header, the
  // first raw "&fid=" (the new-thread button's script, which ends in "')"),
  // and the fast-reply form's posttime.
  const std::string ids = "<script type=\"text/javascript\">var fid = parseInt('" + t.fid + "'), tid = parseInt('" +
                          t.tid + "');</script>\n";
  std::string b;
  // The board link in the breadcrumbs has its ampersands escaped, in contrast to the simple
  // layout. A raw one here would become the first match instead of the button's script below.
  b += "<div id=\"pt\" class=\"bm cl\"><div class=\"z\"><a href=\"./\" class=\"nvhm\" title=\"首页\">" +
       std::string(kForumName) + "</a> <em>&rsaquo;</em> <a href=\"forum.php\">论坛</a> <em>&rsaquo;</em> " +
       "<a href=\"forum.php?mod=forumdisplay&amp;fid=" + t.fid + "\">" + BoardName(t.fid) +
       "</a> <em>&rsaquo;</em> <a href=\"forum.php?mod=viewthread&amp;tid=" + t.tid + "\">" + HtmlEscape(title) +
       "</a></div></div>\n";
  // The ampersands in this script must stay raw, and the closing quote must directly follow the
  // fid: a reader that takes the text up to "')" then gets the number alone.
  b += "<div id=\"pgt\" class=\"pgs mbm cl\"><span class=\"y pgb\"><a href=\"forum.php?mod=forumdisplay&amp;fid=" +
       t.fid +
       "\">返回列表</a></span>"
       "<a href=\"javascript:;\" id=\"newspecial\" onclick=\"showWindow('newthread', "
       "'forum.php?mod=post&action=newthread&fid=" +
       t.fid + "')\" title=\"发新帖\">发帖</a></div>\n";
  // Only a member's page tells the thread is closed in its title bar; a guest's page is the same for every thread.
  const bool member = !viewer.name.empty();
  // The mark differs by charset: GBK pages carry an image, the others an icon element. Both have
  // the same title text, so a check for a closed thread must allow for two kinds of tag.
  if (member && t.closed) {
    b += t.charset == text::Charset::Gbk
             ? "<img src=\"static/image/common/locked.gif\" alt=\"关闭\" title=\"关闭\" class=\"vm\" />\n"
             : "<i class=\"fico-lock fc-s\" title=\"关闭\"></i>\n";
  }
  b += "<h1 id=\"thread_subject\">" + HtmlEscape(title) + "</h1>\n";
  b +=
      "<div class=\"pl\" id=\"post_" + t.tid + "\"><div class=\"pi\"><strong>" + kAuthors[n % kAuthors.size()] +
      "</strong> 楼主 | 查看: " + std::to_string(100 + n % 900) + " | 回复: " + std::to_string(t.replies.size()) +
      "</div>\n<div class=\"t_f\">如题，大家来说说看。欢迎各位朋友回帖交流，文明发言，共同维护论坛环境。</div></div>\n";
  for (const ThreadReply& r : t.replies) {
    b += "<div class=\"pl\" id=\"post_" + std::to_string(r.pid) + "\"><div class=\"pi\"><strong>" + HtmlEscape(r.user) +
         "</strong> 发表于 " + TimeText(r.at) + "</div>\n<div class=\"t_f\">" + HtmlEscape(r.messageUtf8) +
         "</div></div>\n";
  }
  b += "<div class=\"pl\"><a href=\"forum.php?mod=misc&amp;action=recommend&amp;do=add&amp;tid=" + t.tid +
       "&amp;hash=" + viewer.formhash +
       "&amp;ajaxmenu=1&amp;inajax=1&amp;ajaxtarget=recommend_add_menu_content\" id=\"recommend_add\">支持</a></div>\n";
  // The script variables speak of characters, but the values put in are the byte limits the caller
  // passes.
  b += "<script type=\"text/javascript\">var postminchars = parseInt('" + std::to_string(minBytes) +
       "');var postmaxchars = parseInt('" + std::to_string(maxBytes) +
       "');var disablepostctrl = parseInt('0');</script>\n";
  // Three cases in fixed order: a guest gets a notice and no form, a member who cannot reply gets
  // a form without text box, and everyone else gets the full form. Only the last carries posttime,
  // so its presence tells that a reply is possible.
  if (!member) {
    b += "<div id=\"f_pst\" class=\"pl bm bmw\"><div class=\"pbt cl\">您需要登录后才可以回帖 <a "
         "href=\"member.php?mod=logging&amp;action=login\" onclick=\"showWindow('login', this.href)\">登录</a> | <a "
         "href=\"member.php?mod=register\">立即注册</a></div></div>";
  } else if (t.closed || t.noReplyRight) {
    // The form stays, with its hash, but without the text box and posttime;
    // the editor's place says why. A closed thread says so before the board's right.
    b += "<form method=\"post\" autocomplete=\"off\" id=\"fastpostform\" "
         "action=\"forum.php?mod=post&amp;action=reply&amp;fid=" +
         t.fid + "&amp;tid=" + t.tid +
         "&amp;extra=&amp;replysubmit=yes&amp;infloat=yes&amp;handlekey=fastpost\" "
         "onSubmit=\"return fastpostvalidate(this)\">\n"
         "<input type=\"hidden\" name=\"formhash\" value=\"" +
         viewer.formhash +
         "\" />\n"
         "<input type=\"hidden\" name=\"usesig\" value=\"1\" />\n"
         "<input type=\"hidden\" name=\"subject\" value=\"  \" />\n" +
         (t.closed ? "<div class=\"pt hm\">抱歉，本主题已关闭，不再接受新内容</div>\n"
                   : "<div class=\"pt hm\">抱歉，您所在的用户组在此板块没有回帖权限，详细请 <a "
                     "href=\"home.php?mod=spacecp&amp;ac=usergroup&amp;do=forum\" class=\"xi2\" "
                     "target=\"_blank\">点击这里查看</a>。</div>\n") +
         "</form>";
  } else {
    // This form differs from the one above in its extra parameter, the posttime field, the text
    // box and the button. The formhash and the two blanks as subject are the same in both.
    b += "<form method=\"post\" autocomplete=\"off\" id=\"fastpostform\" "
         "action=\"forum.php?mod=post&amp;action=reply&amp;fid=" +
         t.fid + "&amp;tid=" + t.tid +
         "&amp;extra=page%3D1&amp;replysubmit=yes&amp;infloat=yes&amp;handlekey=fastpost\" "
         "onSubmit=\"return fastpostvalidate(this)\">\n"
         "<input type=\"hidden\" name=\"formhash\" value=\"" +
         viewer.formhash +
         "\" />\n"
         "<input type=\"hidden\" name=\"posttime\" id=\"posttime\" value=\"" +
         postTime +
         "\" />\n"
         "<input type=\"hidden\" name=\"usesig\" value=\"1\" />\n"
         "<input type=\"hidden\" name=\"subject\" value=\"  \" />\n"
         "<textarea rows=\"6\" cols=\"80\" name=\"message\" id=\"fastpostmessage\" class=\"pt\"></textarea>\n"
         "<button type=\"submit\" name=\"replysubmit\" id=\"fastpostsubmit\" value=\"replysubmit\" "
         "class=\"pn pnc vm\">发表回复</button>\n"
         "</form>";
  }
  // The script with fid and tid goes in as the head script, which puts it ahead of the title and
  // of everything in the body.
  return StockDocument(t.charset, title, ids, "nv_forum", viewer, b);
}

std::string MessagePage(text::Charset charset, const Viewer& viewer, const std::string& message, bool success) {
  // The flag changes only the class of the box, and with it the colour of the first paragraph; the
  // message is escaped in either case. The viewer is needed because the stock header is part of
  // the page.
  return StockDocument(charset, "提示信息", "", "nv_member", viewer,
                       std::string("<div id=\"messagetext\" class=\"") + (success ? "alert_right" : "alert_error") +
                           "\"><p>" + HtmlEscape(message) +
                           "</p><p class=\"alert_btnleft\"><a href=\"javascript:history.back()\">[ "
                           "点击这里返回上一页 ]</a></p></div>");
}

std::string CreditPage(const Viewer& v, const Credit& c) {
  // Unlike the simple credit page, this one leaves out the level and the points still needed; the
  // member's group appears in the header instead.
  return StockDocument(text::Charset::Utf8, "积分", "", "nv_home", v,
                       "<ul class=\"creditl mtm bbda cl\"><li class=\"xi1 cl\"><em> 金钱: </em>" +
                           std::to_string(c.money) +
                           "  &nbsp; </li><li><em> 威望: </em>0  &nbsp; </li><li class=\"cl\"><em>积分: </em>" +
                           std::to_string(c.points) + " <span class=\"xg1\">( 总积分=发帖数+金钱 )</span></li></ul>");
}

std::string UserGroupPage(const Viewer& viewer) {
  return StockDocument(text::Charset::Utf8, "用户组", "", "nv_home", viewer, GroupSummary(viewer));
}

std::string TaskListPage(const Viewer& viewer, const std::vector<TaskRow>& tasks) {
  std::string b = "<table class=\"tdat\">\n";
  // Each task gives one row with a link to view it and one to apply, both built from the same id.
  // An empty list still gives a valid page with an empty table.
  for (const TaskRow& t : tasks) {
    const std::string id = std::to_string(t.id);
    b += "<tr><td><h3><a href=\"home.php?mod=task&amp;do=view&amp;id=" + id + "\">" + HtmlEscape(t.name) +
         "</a></h3></td><td><a href=\"home.php?mod=task&amp;do=apply&amp;id=" + id + "\">立即申请</a></td></tr>\n";
  }
  return StockDocument(text::Charset::Utf8, "任务", "", "nv_home", viewer, b + "</table>");
}

std::string SystemErrorPage(text::Charset charset) {
  // The forum's name takes the place of the host, so the title begins with it when the caller has
  // no host to show.
  return SystemErrorPage(charset, kForumName, "您当前的访问请求当中含有非法字符，已经被系统拒绝");
}

std::string SystemErrorPage(text::Charset charset, const std::string& host, const std::string& message) {
  // Written without StockDocument, because there is no viewer here to fill the header with. Host
  // and message are both escaped, so they are passed as plain text.
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n" +
         Meta(charset) + "<title>" + HtmlEscape(host) +
         " - System Error</title>\n</head>\n<body>\n<div style=\"width:600px;margin:60px auto\">\n"
         "<h1>System Error</h1>\n<p>" +
         HtmlEscape(message) + "</p>\n<p><a href=\"forum.php\">" + kForumName + "</a></p>\n</div>\n</body>\n</html>\n";
}

std::string DatabaseErrorPage(const std::string& host, const std::string& ip, std::time_t at,
                              const std::string& backTraceId) {
  // The "+0800" after the time is fixed text and is right only because ForumTime always shows
  // UTC+8. The page is declared as UTF-8 whatever charset the other pages use, and the address and
  // trace id are escaped.
  return "<!DOCTYPE html>\n<html>\n<head>\n" + Meta(text::Charset::Utf8) + "<title>" + HtmlEscape(host) +
         " - Database Error</title>\n"
         "<meta name=\"ROBOTS\" content=\"NOINDEX,NOFOLLOW,NOARCHIVE\" />\n"
         "<style type=\"text/css\">body{background:#fff;font:12px/1.5 Verdana,sans-serif;color:#333}"
         "#container{width:1024px;margin:40px auto}h1{font-size:16px;margin:0 0 10px}"
         ".info{background:#f5f8fa;border:1px dashed #c2d5e3;padding:10px;margin-bottom:10px}</style>\n"
         "</head>\n<body>\n<div id=\"container\">\n<h1>" +
         std::string(kForumName) +
         " Database Error</h1>\n<div class=\"info\">Time: " + ForumTime(static_cast<int64_t>(at), "%Y-%m-%d %H:%M:%S") +
         " +0800<br />IP: " + HtmlEscape(ip) + "<br />BackTraceID: " + HtmlEscape(backTraceId) +
         "</div>\n<div class=\"info\"><p><strong>(0) notconnect</strong></p></div>\n</div>\n</body>\n</html>\n";
}

std::string FastReplySucceeded(text::Charset charset, const std::string& phrase, const std::string& tid,
                               const std::string& fid, int pid) {
  // Calls the same handler as FastReplyAnswer does, with two more empty entries in the data
  // object. There is no check of the pid here, so the caller must use it only for an accepted
  // reply.
  const std::string p = std::to_string(pid);
  return Wrapped(charset,
                 "<script type=\"text/javascript\" reload=\"1\">if(typeof succeedhandle_fastpost=='function') "
                 "{succeedhandle_fastpost('forum.php?mod=viewthread&tid=" +
                     tid + "&pid=" + p + "&page=1&extra=page%3D1#pid" + p + "', '" + phrase + "', {'fid':'" + fid +
                     "','tid':'" + tid + "','pid':'" + p + "','from':'','sechash':''});}</script>");
}

std::string AjaxError(text::Charset charset, const std::string& handler, const std::string& visible,
                      const std::string& message, const std::string& extra) {
  // The handler name completes the script function's name: "fastpost" calls errorhandle_fastpost.
  // The visible text precedes the script, and extra is inserted as ready object entries; left
  // empty, it gives "{}". A single quote in the message would end its string.
  return Wrapped(charset, visible + "<script type=\"text/javascript\" reload=\"1\">if(typeof errorhandle_" + handler +
                              "=='function') {errorhandle_" + handler + "('" + message + "', {" + extra +
                              "});}</script>");
}

}  // namespace stock

std::string MakerUpdatePage(const std::string& version) {
  std::string p =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
      "<title>Vantrel 更新</title>\n</head>\n<body>\n<h1>Vantrel</h1>\n<ul>\n";
  // An empty version leaves the whole entry out instead of showing a label without a number, which
  // gives a reader of this page the case where no version is found.
  if (!version.empty()) p += "<li>官方版本：" + HtmlEscape(version) + "</li>\n";
  p += "<li>本页是练习用的下载站。</li>\n</ul>\n<p><a href=\"/\">下载页</a></p>\n</body>\n</html>\n";
  return p;
}

std::string MakerIndexPage() {
  // Takes no input, so the page is the same at each call; it offers no package, only the link to
  // the version page.
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
         "<title>Vantrel 下载</title>\n</head>\n<body>\n<h1>Vantrel 下载</h1>\n"
         "<p>练习下载站不提供安装包；请从源码构建。</p>\n"
         "<p><a href=\"/Bypass/BYP2-3.html\">版本信息</a></p>\n</body>\n</html>\n";
}

}  // namespace vantrel::practice::pages
