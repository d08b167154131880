// Reading the forum's boards: the boards of its front page, the thread rows
// of a board's page, the addresses they resolve to, and the requests that
// fetch them (over loopback, from a small page server: the practice forum
// serves no boards yet).
#include "forum/boards.h"
#include "net/code_pages.h"
#include "page_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace vantrel;
using forum::Board;
using forum::BoardPage;
using forum::BoardThread;
using vantrel::testing::PageServer;

namespace {

constexpr const char* kUtf8Head =
    "<!DOCTYPE html><html><head>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n";
constexpr const char* kGbkHead =
    "<!DOCTYPE html><html><head>"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n";

// A front page as the forum gives it: categories, each board's icon link and
// heading link, sub-board and last-post links, and the rewrite form.
const std::string kFrontPage = std::string(kUtf8Head) + R"html(<title>论坛</title>
<script>var s = '<a href="forum.php?mod=forumdisplay&fid=99">脚本里</a>'; if (a<b) {}</script>
</head><body>
<div id="nv"><a href="forum.php">论坛</a></div>
<div class="bm_h"><h2><a href="forum.php?gid=1">综合讨论</a></h2></div>
<table><tr>
<td class="fl_icn"><a href="forum.php?mod=forumdisplay&fid=2" title="新手 &amp; 问答"><img src="forum.gif" alt="" /></a></td>
<td><h2><a href="forum.php?mod=forumdisplay&fid=2">新手 &amp; 问答</a><em class="xw0 xi1" title="今日"> (3)</em></h2>
<p>子版块: <a href="forum.php?mod=forumdisplay&amp;fid=38">&quot;灌水&quot; 区</a></p></td>
<td><a href="forum.php?mod=redirect&tid=77&goto=lastpost#lastpost">最后发表</a>
<a href="home.php?mod=space&username=x">x</a></td>
</tr><tr>
<td class="fl_icn"><a href="forum.php?mod=forumdisplay&fid=5" title="Tom&#39;s"><img src="x.gif" /></a></td>
<td><H2><A HREF="forum.php?mod=forumdisplay&fid=5"><span style="color: #EE1B2E">Tom&#39;s</span>&nbsp;小站
 &lt;新&gt;</A></H2></td>
</tr></table>
<div class="bm_h"><h2><a href="https://example.com/bbs/forum.php?gid=4">站务</a></h2></div>
<h2><a href="https://example.com/bbs/forum.php?mod=forumdisplay&amp;fid=7">  公告&#12288;与&#x5EFA;议  </a></h2>
<h2><a href="forum-9-1.html">美&#22270;</a></h2>
<a href="forum-11-1.html" title="只有图标"><img src="y.gif" /></a>
<h2><a href="/bbs/forum-2-3.html">再次</a></h2>
<!-- <h2><a href="forum.php?mod=forumdisplay&fid=98">注释里</a></h2> -->
<a href="forum.php?mod=forumdisplay&fid=0">零</a> <a href="forum.php?mod=forumdisplayx&fid=12">x</a>
<a href="myforum-13-1.html">y</a> <a href="forum-14.html">z</a> <a href="forum.php?mod=forumdisplay&fid=1x">w</a>
</body></html>)html";

const std::vector<Board> kFrontPageBoards = {
    {2, "新手 & 问答"}, {38, "\"灌水\" 区"}, {5, "Tom's 小站 <新>"}, {7, "公告 与建议"}, {9, "美图"}, {11, "只有图标"},
};

// A board's page under a folder: the pager, a pinned row, rows whose title
// link comes after other links, the rewrite form, a row without a link and
// one whose links name another thread.
constexpr const char* kBoardPageAddress = "https://example.com/bbs/forum.php?mod=forumdisplay&fid=2&page=1";
const std::string kBoardPage = std::string(kUtf8Head) + R"html(</head><body>
<div class="pg"><strong>1</strong><a href="forum.php?mod=forumdisplay&amp;fid=2&amp;page=2">2</a>
<label><span title="共 7 页"> / 7 页</span></label></div>
<table id="threadlisttableid">
<tbody id="stickthread_10"><tr><td class="icn">
<a href="forum.php?mod=viewthread&amp;tid=10&amp;extra=page%3D1" title="全局置顶主题" target="_blank"><img src="pin_3.gif" /></a></td>
<th class="common"><a href="forum.php?mod=viewthread&amp;tid=10&amp;extra=page%3D1" onclick="atarget(this)" class="s xst">版规 &amp; 须知</a></th>
<td class="by"><cite><a href="home.php?mod=space&amp;uid=1">admin</a></cite></td></tr></tbody>
<tbody id="separatorline"><tr><th><a href="javascript:;">版块主题</a></th></tr></tbody>
<tbody id="normalthread_5"><tr><td class="icn"><a href="thread-5-1-1.html" title="新窗口打开"><img src="new.gif" /></a></td>
<th class="new"><a href="thread-5-1-1.html" onclick="atarget(this)" class="s xst"><span style="color: #EE1B2E">红字</span> 标题</a>
<a href="forum.php?mod=redirect&amp;tid=5&amp;goto=lastpost#lastpost" class="xi1">New</a></th></tr></tbody>
<tbody id="normalthread_6"><tr><th><a href="home.php?mod=space&amp;uid=3">作者</a>
<a href="/bbs/forum.php?mod=viewthread&amp;tid=6">没有 class 的标题</a>
<a href="forum.php?mod=viewthread&amp;tid=6&amp;page=2">2</a></th></tr></tbody>
<tbody id="normalthread_8"><tr><th>没有链接的行</th></tr></tbody>
<tbody id="normalthread_9"><tr><th><a href="forum.php?mod=viewthread&amp;tid=90">别的主题</a></th></tr></tbody>
<tbody id="normalthread_"><tr><th><a href="thread-3-1-1.html" class="s xst">没有号的行</a></th></tr></tbody>
<tbody id="normalthread_11"><tr><th>
<a href="https://mirror.example/thread-11-1-1.html" class="s xst">&lt;绝对&gt; &#39;地址&#39;</a></th></tr></tbody>
</table></body></html>)html";

const std::vector<BoardThread> kBoardPageThreads = {
    {"10", "https://example.com/bbs/forum.php?mod=viewthread&tid=10&extra=page%3D1", true, "版规 & 须知"},
    {"5", "https://example.com/bbs/thread-5-1-1.html", false, "红字 标题"},
    {"6", "https://example.com/bbs/forum.php?mod=viewthread&tid=6", false, "没有 class 的标题"},
    {"11", "https://mirror.example/thread-11-1-1.html", false, "<绝对> '地址'"},
};

// How the forum says no to a page of a board.
std::string MessagePage(const std::string& message) {
  return std::string(kUtf8Head) +
         "<title>提示信息</title></head><body><div id=\"hd\"><a href=\"forum.php\">论坛</a></div>"
         "<div id=\"messagetext\" class=\"alert_error\"><p>" +
         message +
         "</p><p class=\"alert_btnleft\"><a href=\"javascript:history.back()\">[ 点击这里返回上一页 ]</a></p></div>"
         "</body></html>";
}

std::string Row(int tid, const std::string& title) {
  const std::string t = std::to_string(tid);
  return "<tbody id=\"normalthread_" + t + "\"><tr><td class=\"icn\"><a href=\"forum.php?mod=viewthread&amp;tid=" + t +
         "&amp;extra=page%3D1\" title=\"新窗口打开\" target=\"_blank\"><img src=\"folder_common.gif\" /></a></td>"
         "<th class=\"common\"><a href=\"forum.php?mod=viewthread&amp;tid=" +
         t + "&amp;extra=page%3D1\" onclick=\"atarget(this)\" class=\"s xst\">" + title +
         "</a></th><td class=\"by\"><cite><a href=\"home.php?mod=space&amp;uid=1\">作者</a></cite></td></tr></tbody>\n";
}

std::string Repeated(const std::string& piece, std::size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() < bytes) out += piece;
  return out;
}

}  // namespace

namespace vantrel::forum {
void PrintTo(const Board& b, std::ostream* os) { *os << "{" << b.fid << ", \"" << b.name << "\"}"; }
void PrintTo(const BoardThread& t, std::ostream* os) {
  *os << "{" << t.tid << ", \"" << t.address << "\", " << (t.pinned ? "pinned" : "not pinned") << ", \"" << t.title
      << "\"}";
}
}  // namespace vantrel::forum

TEST(BoardsOfPage, EveryBoardOnceInPageOrderCategoriesLeftOut) {
  EXPECT_EQ(forum::BoardsOfPage(kFrontPage), kFrontPageBoards);
}

TEST(BoardsOfPage, NoBoardInPagesThatLinkToNone) {
  for (const char* page : {
           "",
           "<a",
           "<a href=\"forum.php?mod=forumdisplay&fid=2\"",  // the tag never ends
           "<a href='forum.php?gid=1'>分类</a>",
           "<a href=\"forum.php?mod=viewthread&tid=2\">主题</a>",
           "<a title=\"forum.php?mod=forumdisplay&fid=2\" href=\"home.php\">x</a>",  // an attribute that is no address
           "<a href=\"forum.php?fid=2\">x</a>",
           "<a href=\"forum.php?mod=forumdisplay\">x</a>",
           "<a href=\"forum--1.html\">x</a><a href=\"forum-2-.html\">x</a><a href=\"forum-2-1.htm\">x</a>",
           "<!-- <a href=\"forum-2-1.html\">x</a>",
       }) {
    SCOPED_TRACE(page);
    EXPECT_TRUE(forum::BoardsOfPage(page).empty());
  }
}

TEST(BoardsOfPage, AGbkFrontPageIsReadInItsCharset) {
  // Board names in code page 936, and one character it lacks as the forum writes it.
  const std::string page = net::Utf8ToCp936(std::string(kGbkHead) +
                                            "</head><body><h2><a href=\"forum.php?mod=forumdisplay&fid=3\">"
                                            "电脑 &amp; 网络</a></h2>"
                                            "<h2><a href=\"forum-4-1.html\">韩语&#54620;</a></h2></body></html>");
  ASSERT_NE(page.find("\xB5\xE7\xC4\xD4"), std::string::npos);  // 电脑 in GBK
  PageServer server([&](const std::string&) { return PageServer::Answer{200, page}; });
  const forum::Result<std::vector<Board>> list = forum::ReadBoardList(server.Base() + "/bbs");
  ASSERT_TRUE(list.ok()) << list.why().words;
  EXPECT_EQ(list.value(), (std::vector<Board>{{3, "电脑 & 网络"}, {4, "韩语한"}}));
  EXPECT_EQ(server.RequestLines(), std::vector<std::string>{"GET /bbs/forum.php HTTP/1.1"});
}

TEST(BoardsOfPage, ABoardListWithoutAPageSaysWhy) {
  int deadPort = 0;
  {
    PageServer server([](const std::string&) { return PageServer::Answer{503, "<html>busy</html>"}; });
    const forum::Result<std::vector<Board>> busy = forum::ReadBoardList(server.Base());
    ASSERT_FALSE(busy.ok());
    EXPECT_EQ(busy.why().kind, forum::Why::Kind::kStatus);
    EXPECT_EQ(busy.why().words, "HTTP 503");
    deadPort = server.Port();
  }
  const forum::Result<std::vector<Board>> none = forum::ReadBoardList("http://127.0.0.1:" + std::to_string(deadPort));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.why().kind, forum::Why::Kind::kUnreachable);
  EXPECT_NE(none.why().words, "");
}

TEST(ResolvedAddress, RelativeToThePagesFolderHostOrScheme) {
  const struct {
    const char* link;
    const char* page;
    const char* address;
  } cases[] = {
      {"thread-5-1-1.html", kBoardPageAddress, "https://example.com/bbs/thread-5-1-1.html"},
      {"forum.php?mod=viewthread&tid=5", kBoardPageAddress, "https://example.com/bbs/forum.php?mod=viewthread&tid=5"},
      {"/thread-5-1-1.html", kBoardPageAddress, "https://example.com/thread-5-1-1.html"},
      {"//cdn.example/thread-5-1-1.html", kBoardPageAddress, "https://cdn.example/thread-5-1-1.html"},
      {"HTTP://Other.Example/x?a=1", kBoardPageAddress, "HTTP://Other.Example/x?a=1"},
      {"?page=2", "http://h/bbs/forum.php?mod=x", "http://h/bbs/forum.php?page=2"},
      // The folder is the path's, not the query's.
      {"../thread-5-1-1.html", "https://example.com/bbs/sub/forum.php?a=/b/c",
       "https://example.com/bbs/thread-5-1-1.html"},
      {"./thread-5-1-1.html", "http://127.0.0.1:8780/forum.php", "http://127.0.0.1:8780/thread-5-1-1.html"},
      {"thread-5-1-1.html", "http://127.0.0.1:8780", "http://127.0.0.1:8780/thread-5-1-1.html"},
      {"../../x.html", "http://h/a/b.php", "http://h/x.html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(forum::ResolvedAddress(c.link, c.page), c.address);
  }
}

TEST(BoardPageAddress, TheBoardsPageInEitherOrderUnderTheBase) {
  EXPECT_EQ(forum::BoardPageAddress("https://example.com/bbs", 2, 3, forum::BoardOrder::kNewestReply),
            "https://example.com/bbs/forum.php?mod=forumdisplay&fid=2&page=3");
  EXPECT_EQ(forum::BoardPageAddress("http://127.0.0.1:8780", 41, 1, forum::BoardOrder::kNewestThread),
            "http://127.0.0.1:8780/forum.php?mod=forumdisplay&fid=41&page=1&filter=author&orderby=dateline");
}

TEST(ThreadsOfBoardPage, EachRowsTitleLinkPinnedRowsAndThePager) {
  const BoardPage page = forum::ThreadsOfBoardPage(kBoardPage, kBoardPageAddress);
  EXPECT_EQ(page.outcome, BoardPage::Outcome::kRead);
  EXPECT_EQ(page.threads, kBoardPageThreads);
  EXPECT_EQ(page.pages, 7);
  EXPECT_EQ(page.words, "");
}

TEST(ThreadsOfBoardPage, ThePageCountIsThePagersElseOne) {
  const struct {
    std::string pager;
    int pages;
  } cases[] = {
      {"", 1},
      {"<span title=\"共 3 页\"> / 3 页</span>", 3},
      {"<span title=\"共 1 页\"> / 1 页</span>", 1},
      {"<span title=\"共 x 页\"></span>", 1},
      {"<span title=\"第 3 页\"></span>", 1},
      {"<span class=\"pgb\"></span><span title=\"共 12 页\"></span><span title=\"共 12 页\"></span>", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pager);
    const BoardPage page = forum::ThreadsOfBoardPage(kUtf8Head + c.pager + Row(1, "t"), kBoardPageAddress);
    EXPECT_EQ(page.pages, c.pages);
    EXPECT_EQ(page.threads.size(), 1u);
  }
}

TEST(ThreadsOfBoardPage, AMessagePageIsARefusalInTheForumsWords) {
  const struct {
    const char* name;
    std::string page;
    BoardPage::Outcome outcome;
    const char* words;
    std::size_t threads;
  } cases[] = {
      {"message box", MessagePage("抱歉，您没有权限访问该版块"), BoardPage::Outcome::kRefused,
       "抱歉，您没有权限访问该版块", 0},
      {"other wording", MessagePage("抱歉，本版块只有特定用户可以访问"), BoardPage::Outcome::kRefused,
       "抱歉，本版块只有特定用户可以访问", 0},
      {"no message box", std::string(kUtf8Head) + "</head><body><div class=\"alert\">抱歉，该版块需要密码</div>",
       BoardPage::Outcome::kRefused, "抱歉，该版块需要密码", 0},
      {"an empty board",
       std::string(kUtf8Head) +
           "</head><body><table id=\"threadlisttableid\"><tbody><tr><th><p class=\"emp\">本版块或指定的范围内尚无主题"
           "</p></th></tr></tbody></table>",
       BoardPage::Outcome::kRead, "", 0},
      {"rows and a notice", std::string(kUtf8Head) + "<div>抱歉，</div>" + Row(4, "t"), BoardPage::Outcome::kRead, "",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BoardPage page = forum::ThreadsOfBoardPage(c.page, kBoardPageAddress);
    EXPECT_EQ(page.outcome, c.outcome);
    EXPECT_EQ(page.words, c.words);
    EXPECT_EQ(page.threads.size(), c.threads);
  }
}

TEST(ThreadsOfBoardPage, LargeAndMalformedPagesReadInLinearTime) {
  using Clock = std::chrono::steady_clock;
  // Each makes a page of about `bytes` and says how many thread rows it holds.
  using Make = std::pair<std::string, std::size_t> (*)(std::size_t bytes);
  const struct {
    const char* name;
    Make make;
  } cases[] = {
      {"rows",
       [](std::size_t bytes) {
         std::string page = std::string(kUtf8Head) + "</head><body><table>";
         std::size_t rows = 0;
         while (page.size() < bytes) {
           ++rows;
           page += Row(static_cast<int>(rows), "标题 &amp; " + std::to_string(rows));
         }
         return std::make_pair(page, rows);
       }},
      {"unclosed links in rows",
       [](std::size_t bytes) {
         return std::make_pair(Repeated("<tbody id=\"normalthread_1\"><a href=\"x\" class=\"s\">", bytes),
                               std::size_t{0});
       }},
      {"an unclosed title link",
       [](std::size_t bytes) {
         return std::make_pair("<tbody id=\"normalthread_1\"><a class=\"s xst\" href=\"x\">" + Repeated("&a", bytes),
                               std::size_t{1});
       }},
      {"bare tag starts",
       [](std::size_t bytes) { return std::make_pair(Repeated("<a<tbody ", bytes), std::size_t{0}); }},
      {"an unclosed quote",
       [](std::size_t bytes) {
         return std::make_pair("<tbody id=\"normalthread_1\"><a href=\"" + Repeated("a=b ", bytes) + ">",
                               std::size_t{0});
       }},
      {"a message box and bare ampersands",
       [](std::size_t bytes) {
         return std::make_pair("<div id=\"messagetext\"><p>" + Repeated("&", bytes), std::size_t{0});
       }},
      {"a refusal and bare ampersands",
       [](std::size_t bytes) { return std::make_pair("抱歉，" + Repeated("&", bytes), std::size_t{0}); }},
      {"unclosed scripts",
       [](std::size_t bytes) { return std::make_pair(Repeated("<script>", bytes), std::size_t{0}); }},
  };
  constexpr std::size_t kBig = 4u << 20;
  constexpr int kParts = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parse = [](const std::string& page) {
      const BoardPage read = forum::ThreadsOfBoardPage(page, kBoardPageAddress);
      forum::BoardsOfPage(page);
      return read;
    };
    const auto [small, smallRows] = c.make(kBig / kParts);
    const auto smallStart = Clock::now();
    for (int i = 0; i < kParts; ++i) parse(small);
    const auto smallTook = Clock::now() - smallStart;
    const auto [big, bigRows] = c.make(kBig);
    const auto bigStart = Clock::now();
    const BoardPage read = parse(big);
    const auto bigTook = Clock::now() - bigStart;
    EXPECT_EQ(read.threads.size(), bigRows);
    // One page 16 times the size takes about as long as 16 small ones (some
    // milliseconds in an optimised build); a search from each tag to the end
    // of the page makes it 16 times longer again.
    EXPECT_LT(bigTook, 4 * smallTook + std::chrono::milliseconds(100))
        << "big " << std::chrono::duration_cast<std::chrono::milliseconds>(bigTook).count() << " ms, 16 small "
        << std::chrono::duration_cast<std::chrono::milliseconds>(smallTook).count() << " ms";
    if (bigRows > 1) {
      EXPECT_EQ(read.threads.back().title, "标题 & " + std::to_string(bigRows));
    }
  }
}

TEST(ReadBoardPage, AsksForTheBoardsPageAndReadsItInItsCharset) {
  // Either charset: the page's text is decoded, the percent escapes of its links are kept.
  for (const bool gbk : {true, false}) {
    SCOPED_TRACE(gbk ? "GBK" : "UTF-8");
    const std::string text = std::string(gbk ? kGbkHead : kUtf8Head) + "</head><body>" + Row(21, "你好 &amp; 再见") +
                             "<span title=\"共 2 页\"></span></body></html>";
    const std::string page = gbk ? net::Utf8ToCp936(text) : text;
    PageServer server([&](const std::string&) { return PageServer::Answer{200, page}; });
    const forum::Result<BoardPage> result =
        forum::ReadBoardPage(server.Base() + "/bbs", 3, 2, forum::BoardOrder::kNewestThread);
    ASSERT_TRUE(result.ok()) << result.why().words;
    const BoardPage& read = result.value();
    EXPECT_EQ(read.outcome, BoardPage::Outcome::kRead);
    EXPECT_EQ(read.pages, 2);
    EXPECT_EQ(read.threads,
              (std::vector<BoardThread>{{"21", server.Base() + "/bbs/forum.php?mod=viewthread&tid=21&extra=page%3D1",
                                         false, "你好 & 再见"}}));
    EXPECT_EQ(server.RequestLines(),
              std::vector<std::string>{
                  "GET /bbs/forum.php?mod=forumdisplay&fid=3&page=2&filter=author&orderby=dateline HTTP/1.1"});
  }
}

TEST(ReadBoardPage, NoAnswerWithoutAPageOrWithAnErrorStatusAndNoRows) {
  const struct {
    const char* name;
    int status;
    std::string body;
    std::optional<BoardPage::Outcome> outcome;  // none: no value, for the why that follows
    forum::Why::Kind kind;
    const char* why;
  } cases[] = {
      {"refused with a message page",
       200,
       MessagePage("抱歉，您没有权限访问该版块"),
       BoardPage::Outcome::kRefused,
       {},
       ""},
      {"forbidden", 403, MessagePage("抱歉，您没有权限访问该版块"), std::nullopt, forum::Why::Kind::kStatus,
       "HTTP 403"},
      {"not found", 404, "<html>Not Found</html>", std::nullopt, forum::Why::Kind::kStatus, "HTTP 404"},
      {"the forum's trouble page", 503,
       "<html><head><title>bbs.example.com - Database Error</title></head><body></body></html>", std::nullopt,
       forum::Why::Kind::kForumError, "Database Error"},
      {"an error status with rows", 500, std::string(kUtf8Head) + Row(8, "t"), BoardPage::Outcome::kRead, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PageServer server([&](const std::string&) { return PageServer::Answer{c.status, c.body}; });
    const forum::Result<BoardPage> read = forum::ReadBoardPage(server.Base(), 2, 1, forum::BoardOrder::kNewestReply);
    ASSERT_EQ(read.ok(), c.outcome.has_value());
    if (read.ok()) {
      EXPECT_EQ(read->outcome, *c.outcome);
    } else {
      EXPECT_EQ(read.why().kind, c.kind);
      EXPECT_EQ(read.why().words, c.why);
    }
  }
  int deadPort = 0;
  {
    PageServer gone([](const std::string&) { return PageServer::Answer{}; });
    deadPort = gone.Port();
  }
  const forum::Result<BoardPage> read =
      forum::ReadBoardPage("http://127.0.0.1:" + std::to_string(deadPort), 2, 1, forum::BoardOrder::kNewestReply);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.why().kind, forum::Why::Kind::kUnreachable);
  EXPECT_NE(read.why().words, "");
}
