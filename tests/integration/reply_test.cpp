#include "forum/reply.h"
#include "forum_fixture.h"
#include "net/text.h"

#include <string>

using namespace vantrel;
using vantrel::testing::ForumTest;

namespace {

std::string Gbk(const char* utf8) { return net::Utf8ToCp936(utf8); }

const char kGbkThread[] = "2295529";   // odd thread numbers are GBK pages
const char kUtf8Thread[] = "2295530";  // even ones UTF-8

std::string ThreadAddress(const std::string& base, const std::string& tid) {
  return base + "/forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D201";
}

std::string ReplyLine(const std::string& tid) {
  return "POST /forum.php?mod=post&action=reply&fid=" + practice::ForumServer::FidFor(tid) + "&tid=" + tid +
         "&extra=page=1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1%20 HTTP/1.1";
}

}  // namespace

TEST(PageIsGbk, OnlyTheExactSmallLetterNameCounts) {
  EXPECT_TRUE(forum::PageIsGbk("<meta content=\"text/html; charset=gbk\" />"));
  EXPECT_FALSE(forum::PageIsGbk("<meta content=\"text/html; charset=GBK\" />"));
  EXPECT_FALSE(forum::PageIsGbk("<meta content=\"text/html; charset=utf-8\" />"));
  EXPECT_FALSE(forum::PageIsGbk("<meta content=\"text/html; charset=gbk\">"));
  EXPECT_FALSE(forum::PageIsGbk(""));
}

using PostReply = ForumTest;

TEST_F(PostReply, GbkPageGetsCodePageEscapesAndItsAnswerUnconverted) {
  const std::string token = SignIn("gbk-user");
  const std::size_t postsBefore = Forum().Posts().size();
  const std::string text = "你好&世界=测试一下回复";
  const forum::ReplyOutcome answer = vantrel::testing::PostReply(Base(), ThreadAddress(Base(), kGbkThread), text);
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.phrases, 1u << static_cast<unsigned>(forum::ReplyPhrase::kSuccess));

  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].requestLine,
            "GET /forum.php?mod=viewthread&tid=" + std::string(kGbkThread) + "&extra=page%3D201 HTTP/1.0");
  EXPECT_EQ(requests[1].requestLine, ReplyLine(kGbkThread));
  const std::string body = requests[1].body;
  const std::string message = "message=" + net::FormEncodeGbk(Gbk(text.c_str())) + "&posttime=";
  EXPECT_EQ(body.rfind(message, 0), 0u) << body;
  EXPECT_NE(body.find("%26"), std::string::npos);
  EXPECT_NE(body.find("%3D"), std::string::npos);
  EXPECT_TRUE(
      body.ends_with("&formhash=" + practice::ForumServer::FormHashFor(token) + "&subject=++&connect_publish_t=0"))
      << body;

  const auto posts = Forum().Posts();
  ASSERT_EQ(posts.size(), postsBefore + 1);
  EXPECT_EQ(posts.back().tid, kGbkThread);
  EXPECT_EQ(posts.back().messageUtf8, "你好&世界=测试一下回复");
}

TEST_F(PostReply, Utf8PageGetsUtf8EscapesAndItsAnswerConverted) {
  SignIn("utf8-user");
  const std::size_t postsBefore = Forum().Posts().size();
  const std::string text = "中文回复 a&b=c 内容";
  // The answer is percent-decoded from UTF-8 before it is searched.
  const forum::ReplyOutcome answer = vantrel::testing::PostReply(Base(), ThreadAddress(Base(), kUtf8Thread), text);
  EXPECT_TRUE(answer.Has(forum::ReplyPhrase::kSuccess));

  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].requestLine, ReplyLine(kUtf8Thread));
  EXPECT_EQ(requests[1].body.rfind("message=%E4%B8%AD%E6%96%87", 0), 0u) << requests[1].body;
  const auto posts = Forum().Posts();
  ASSERT_EQ(posts.size(), postsBefore + 1);
  EXPECT_EQ(posts.back().messageUtf8, "中文回复 a&b=c 内容");
}

TEST_F(PostReply, ScrapedValuesGoIntoAddressAndBodyAsScraped) {
  SignIn("scrape");
  const std::string page = vantrel::testing::FetchPage(ThreadAddress(Base(), kGbkThread));
  const std::string posttime = net::TextBetween(page, "posttime\" value=\"", "\" />");
  const std::string formhash = net::TextBetween(page, "formhash=", "\"");
  ASSERT_FALSE(posttime.empty());
  ASSERT_EQ(formhash.size(), 8u);
  Forum().ClearRequests();

  // An empty text still sends the form; the forum refuses it as too short.
  const forum::ReplyOutcome answer = vantrel::testing::PostReply(Base(), ThreadAddress(Base(), kGbkThread), "");
  EXPECT_TRUE(answer.Has(forum::ReplyPhrase::kTooShort));
  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body,
            "message=&posttime=" + posttime + "&formhash=" + formhash + "&subject=++&connect_publish_t=0");
}

TEST_F(PostReply, ForumRefusalsComeBackAsTheirPhrases) {
  struct Case {
    const char* what;
    const char* tid;
    bool signIn;
    int gapSeconds;
    bool closed;
    forum::ReplyPhrase phrase;
  };
  using enum forum::ReplyPhrase;
  const Case cases[] = {
      {"not signed in, GBK", kGbkThread, false, 0, false, kNotSignedIn},
      {"not signed in, UTF-8", kUtf8Thread, false, 0, false, kNotSignedIn},
      {"closed", kUtf8Thread, true, 0, true, kClosed},
      {"too soon after the last post", kGbkThread, true, 60, false, kTooSoon},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    net::CookieStore::Instance().Clear();
    if (c.signIn) SignIn(std::string("refusal-") + c.what);
    Forum().SetMinReplyGapSeconds(c.gapSeconds);
    Forum().SetClosedThreads(c.closed ? std::set<std::string>{c.tid} : std::set<std::string>{});
    const std::string text = "这是一条足够长的回复内容";
    if (c.gapSeconds > 0) vantrel::testing::PostReply(Base(), ThreadAddress(Base(), c.tid), text);
    const forum::ReplyOutcome answer = vantrel::testing::PostReply(Base(), ThreadAddress(Base(), c.tid), text);
    EXPECT_EQ(answer.phrases, 1u << static_cast<unsigned>(c.phrase));
  }
}

TEST_F(PostReply, ReplyFormTellsAPageThatCameFromOneThatDidNot) {
  SignIn(FreshUser("form"));
  const forum::ReplyForm form = forum::ReadReplyForm(Base() + "/forum.php?mod=viewthread&tid=2295529&extra=page%3D201");
  EXPECT_TRUE(form.pageRead);
  EXPECT_TRUE(form.HasFormHash());
  EXPECT_EQ(form.tid, "2295529");
  EXPECT_TRUE(form.gbk);
  const forum::ReplyForm notFound = forum::ReadReplyForm(Base() + "/status/404");
  EXPECT_TRUE(notFound.pageRead);  // an answer, though without a form
  EXPECT_FALSE(notFound.HasFormHash());
  const forum::ReplyForm unreachable = forum::ReadReplyForm("http://127.0.0.1:1/forum.php?mod=viewthread&tid=1");
  EXPECT_FALSE(unreachable.pageRead);
  EXPECT_FALSE(forum::ReadReplyForm("").pageRead);
}

TEST_F(PostReply, UnreachableForumStillPostsAndReturnsEmpty) {
  // The thread page cannot be fetched: the form still goes out, with every scraped value empty,
  // and the answer is taken as UTF-8.
  Forum().SetCharsets(practice::ForumServer::Charsets::AllUtf8);
  const forum::ReplyOutcome answer =
      vantrel::testing::PostReply(Base(), ThreadAddress("http://127.0.0.1:1", kGbkThread), "abc");
  EXPECT_TRUE(answer.Has(forum::ReplyPhrase::kNotSignedIn));
  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine,
            "POST /forum.php?mod=post&action=reply&fid=&tid=&extra=page=1&replysubmit=yes&infloat=yes"
            "&handlekey=fastpost&inajax=1%20 HTTP/1.1");
  EXPECT_EQ(requests[0].body, "message=abc&posttime=&formhash=&subject=++&connect_publish_t=0");

  // No answer at all is told apart from an answer without a phrase.
  const forum::ReplyOutcome none =
      vantrel::testing::PostReply("http://127.0.0.1:1", ThreadAddress("http://127.0.0.1:1", kGbkThread), "abc");
  EXPECT_FALSE(none.answered);
  EXPECT_FALSE(none.failure.empty());
  EXPECT_EQ(none.phrases, 0u);
}

TEST(ClassifyReplyAnswer, EveryPhraseTheAnswerHoldsAndNoOther) {
  using enum forum::ReplyPhrase;
  auto bits = [](std::initializer_list<forum::ReplyPhrase> ps) {
    unsigned b = 0;
    for (const auto p : ps) b |= 1u << static_cast<unsigned>(p);
    return b;
  };
  const struct {
    const char* answer;
    unsigned phrases;
  } cases[] = {
      {"", 0},
      {"<root><![CDATA[非常感谢，回复发布成功，现在将转入主题页]]></root>", bits({kSuccess})},
      {"无知错误", bits({kUnknown})},
      {"抱歉，您的帖子小于 10 个字符的限制", bits({kTooShort})},
      {"抱歉，您的帖子小于 5 个字符的限制", 0},
      {"您尚未登录或完善用户资料", bits({kNotSignedIn})},
      {"抱歉，您两次发表间隔少于 15 秒，请稍候再发布", bits({kTooSoon})},
      {"本主题已关闭，无知错误", bits({kClosed, kUnknown})},
      {"回复发布成功 本主题已关闭", bits({kSuccess, kClosed})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const forum::ReplyOutcome outcome = forum::ClassifyReplyAnswer(Gbk(c.answer));
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.phrases, c.phrases);
  }
  // Phrases are searched in the forum's code page, not in UTF-8.
  EXPECT_EQ(forum::ClassifyReplyAnswer("回复发布成功").phrases, 0u);
}
