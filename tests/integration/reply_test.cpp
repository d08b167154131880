#include "forum/reply.h"
#include "forum_fixture.h"
#include "net/code_pages.h"
#include "net/page_text.h"
#include "reply_wire_cases.h"

#include <functional>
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

// The exact line the forum must receive. The board number comes from the thread number,
// "extra=page=1" keeps its second equals sign bare, and the "%20" belongs to the inajax value,
// ahead of the real space before HTTP/1.1.
std::string ReplyLine(const std::string& tid) {
  return "POST /forum.php?mod=post&action=reply&fid=" + practice::ForumServer::FidFor(tid) + "&tid=" + tid +
         "&extra=page=1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1%20 HTTP/1.1";
}

}  // namespace

using PostReply = ForumTest;

TEST_F(PostReply, GbkPageGetsCodePageEscapesAndItsAnswerUnconverted) {
  const std::string token = SignIn("gbk-user");
  const std::size_t postsBefore = Forum().Posts().size();
  const std::string text = "你好&世界=测试一下回复";
  const forum::Result<forum::ReplyOutcome> reply =
      vantrel::testing::PostReply(Base(), ThreadAddress(Base(), kGbkThread), text);
  ASSERT_TRUE(reply.ok()) << reply.why().words;
  const forum::ReplyOutcome& answer = reply.value();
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
  const forum::ReplyOutcome answer =
      vantrel::testing::PostReply(Base(), ThreadAddress(Base(), kUtf8Thread), text).value();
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
  const forum::ReplyOutcome answer = vantrel::testing::PostReply(Base(), ThreadAddress(Base(), kGbkThread), "").value();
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
    const forum::ReplyOutcome answer = vantrel::testing::PostReply(Base(), ThreadAddress(Base(), c.tid), text).value();
    EXPECT_EQ(answer.phrases, 1u << static_cast<unsigned>(c.phrase));
  }
}

TEST_F(PostReply, RefusalsBeyondThePhrasesComeBackAsTheForumsWordsAndSituation) {
  using S = forum::ReplySituation;
  using Forum_ = practice::ForumServer;
  const std::string text = "这是一条足够长的回复内容";
  struct Case {
    const char* what;
    std::function<void(Forum_&)> set;
    bool signIn;
    int postsBefore;  // accepted replies before the one under test
    S situation;
    int number;
    const char* words;
  };
  const Case cases[] = {
      {"stock: signed out", [](Forum_& f) { f.SetAnswers(Forum_::Answers::Stock); }, false, 0, S::kSignedOut, 0,
       "抱歉，您尚未登录，没有权限在该版块回帖"},
      {"banned after a reply", [](Forum_& f) { f.SetBanAfter(1); }, true, 1, S::kBanned, 0,
       "抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，无法访问本站点"},
      {"captcha", [](Forum_& f) { f.SetChallenge(Forum_::Challenge::Code); }, true, 0, S::kChallenge, 0,
       "抱歉，验证码填写错误"},
      {"question", [](Forum_& f) { f.SetChallenge(Forum_::Challenge::Question); }, true, 0, S::kChallenge, 0,
       "抱歉，验证问答填写错误"},
      {"new account", [](Forum_& f) { f.SetNewAccountMinutes(30); }, true, 0, S::kNewAccount, 30,
       "抱歉，您在注册时间起 30 分钟后才能拥有发帖权限"},
      {"hourly cap", [](Forum_& f) { f.SetHourlyCap(2); }, true, 2, S::kHourlyCap, 2,
       "抱歉，您所在的用户组每小时限制发回帖 2 个，请稍候再发表"},
      {"moderation", [](Forum_& f) { f.SetModeration(true); }, true, 0, S::kHeldForModeration, 0,
       "回复需要审核，请等待通过"},
      {"censored", [](Forum_& f) { f.SetCensoredWord("足够"); }, true, 0, S::kTextRefused, 0,
       "抱歉，您填写的内容包含不良信息而无法提交"},
      {"too long", [](Forum_& f) { f.SetMessageLimits(10, 20); }, true, 0, S::kTextRefused, 0,
       "抱歉，您的帖子超过 20 个字符的限制"},
  };
  for (const char* tid : {kGbkThread, kUtf8Thread}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", thread " + tid);
      SetUp();
      if (c.signIn) SignIn(FreshUser("situation"));
      for (int i = 0; i < c.postsBefore; ++i)
        ASSERT_TRUE(
            vantrel::testing::PostReply(Base(), ThreadAddress(Base(), tid), text)->Has(forum::ReplyPhrase::kSuccess));
      c.set(Forum());
      const forum::Result<forum::ReplyOutcome> reply =
          vantrel::testing::PostReply(Base(), ThreadAddress(Base(), tid), text);
      ASSERT_TRUE(reply.ok()) << reply.why().words;
      const forum::ReplyOutcome& answer = reply.value();
      EXPECT_EQ(answer.phrases, 0u);
      EXPECT_EQ(answer.situation.situation, c.situation);
      EXPECT_EQ(answer.situation.number, c.number);
      EXPECT_EQ(answer.words, c.words);
    }
  }
  // A board without the right to reply, and a gone thread: the forum's words,
  // from the answer and from the page that holds no form.
  SetUp();
  SignIn(FreshUser("skip"));
  Forum().SetNoReplyThreads({kGbkThread});
  Forum().SetGoneThreads({kUtf8Thread});
  const forum::ReplyOutcome noRight =
      vantrel::testing::PostReply(Base(), ThreadAddress(Base(), kGbkThread), text).value();
  EXPECT_EQ(noRight.situation.situation, S::kNoRight);
  EXPECT_EQ(noRight.words, "抱歉，您没有权限在该版块回帖");
  const forum::ReplyForm gone = forum::ReadReplyForm(ThreadAddress(Base(), kUtf8Thread)).value();
  EXPECT_FALSE(gone.HasFormHash());
  EXPECT_EQ(gone.notice.situation, S::kThreadGone);
  EXPECT_EQ(gone.noticeWords, "抱歉，指定的主题不存在或已被删除或正在被审核");
  // A stale form hash, once the session is good: the forum's "System Error" page, with
  // 503 on a UTF-8 thread and 200 on a GBK one, is a refused form hash all the same.
  SetUp();
  SignIn(FreshUser("hash"));
  Forum().SetAnswers(Forum_::Answers::Stock);
  for (const char* tid : {kGbkThread, kUtf8Thread}) {
    SCOPED_TRACE(tid);
    forum::ReplyForm form = forum::ReadReplyForm(ThreadAddress(Base(), tid)).value();
    ASSERT_TRUE(form.Sendable());
    form.formhash = "00000000";
    const forum::Result<forum::ReplyOutcome> staleReply = forum::SubmitReply(Base(), form, text);
    ASSERT_TRUE(staleReply.ok()) << staleReply.why().words;
    const forum::ReplyOutcome& stale = staleReply.value();
    EXPECT_EQ(stale.situation.situation, S::kFormHashRefused);
    EXPECT_EQ(stale.words, "您当前的访问请求当中含有非法字符，已经被系统拒绝");
  }
  EXPECT_TRUE(Forum().Posts().empty() || Forum().Posts().back().user.rfind("hash", 0) != 0);
}

// The forum engine's own pages: the reply form's values come from its form,
// a guest's page and a gone thread's say why they have none, and the text
// goes out whole in either charset.
TEST_F(PostReply, TheStockPagesGiveTheFormsOwnValuesAndTextsGoOutWhole) {
  using S = forum::ReplySituation;
  using Forum_ = practice::ForumServer;
  Forum().SetAnswers(Forum_::Answers::Stock);
  // A guest: the header's sign-in form, no reply form; nothing could be sent.
  for (const char* tid : {kGbkThread, kUtf8Thread}) {
    SCOPED_TRACE(tid);
    const forum::Result<forum::ReplyForm> page = forum::ReadReplyForm(ThreadAddress(Base(), tid));
    ASSERT_TRUE(page.ok()) << page.why().words;
    const forum::ReplyForm& guest = page.value();
    EXPECT_FALSE(guest.replyForm);
    EXPECT_FALSE(guest.Sendable());
    EXPECT_EQ(guest.notice.situation, S::kSignedOut);
  }
  SignIn(FreshUser("stock"));
  Forum().SetGoneThreads({"7003"});
  const forum::ReplyForm gone = forum::ReadReplyForm(ThreadAddress(Base(), "7003")).value();
  EXPECT_FALSE(gone.Sendable());
  EXPECT_EQ(gone.notice.situation, S::kThreadGone);
  EXPECT_EQ(gone.noticeWords, "抱歉，指定的主题不存在或已被删除或正在被审核");

  for (const auto& c : vantrel::testing::kReplyWireCases) {
    SCOPED_TRACE(c.tid);
    Forum().ClearRequests();
    const forum::ReplyForm form = forum::ReadReplyForm(ThreadAddress(Base(), c.tid)).value();
    ASSERT_TRUE(form.replyForm);
    ASSERT_TRUE(form.Sendable());
    // The board from the form's own address, not from the first "&fid=" of the page.
    EXPECT_EQ(form.fid, Forum_::FidFor(c.tid));
    EXPECT_EQ(form.tid, c.tid);
    const forum::ReplyOutcome answer = forum::SubmitReply(Base(), form, vantrel::testing::kWireReplyText).value();
    EXPECT_TRUE(answer.Has(forum::ReplyPhrase::kSuccess));
    EXPECT_EQ(answer.sent, c.arrived);
    const auto requests = Forum().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].requestLine.rfind(c.lineStart, 0), 0u) << requests[1].requestLine;
    EXPECT_EQ(requests[1].body.rfind("message=" + std::string(c.message) + "&posttime=", 0), 0u) << requests[1].body;
    ASSERT_FALSE(Forum().Posts().empty());
    EXPECT_EQ(Forum().Posts().back().messageUtf8, c.arrived);
  }
}

TEST_F(PostReply, ReplyFormTellsAPageThatCameFromOneThatDidNot) {
  SignIn(FreshUser("form"));
  const forum::Result<forum::ReplyForm> form =
      forum::ReadReplyForm(Base() + "/forum.php?mod=viewthread&tid=2295529&extra=page%3D201");
  ASSERT_TRUE(form.ok()) << form.why().words;
  EXPECT_TRUE(form->HasFormHash());
  EXPECT_EQ(form->tid, "2295529");
  EXPECT_TRUE(form->gbk);
  const forum::Result<forum::ReplyForm> notFound = forum::ReadReplyForm(Base() + "/status/404");
  ASSERT_TRUE(notFound.ok()) << notFound.why().words;  // an answer, though without a form
  EXPECT_FALSE(notFound->HasFormHash());
  const forum::Result<forum::ReplyForm> unreachable =
      forum::ReadReplyForm("http://127.0.0.1:1/forum.php?mod=viewthread&tid=1");
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.why().kind, forum::Why::Kind::kUnreachable);
  EXPECT_FALSE(unreachable.why().afterSending);
  EXPECT_FALSE(forum::ReadReplyForm("").ok());
}

TEST_F(PostReply, UnreachableForumStillPostsAndReturnsEmpty) {
  // The thread page cannot be fetched: the form still goes out, with every scraped value empty,
  // and the answer is taken as UTF-8.
  Forum().SetCharsets(practice::ForumServer::Charsets::AllUtf8);
  const forum::ReplyOutcome answer =
      vantrel::testing::PostReply(Base(), ThreadAddress("http://127.0.0.1:1", kGbkThread), "abc").value();
  EXPECT_TRUE(answer.Has(forum::ReplyPhrase::kNotSignedIn));
  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine,
            "POST /forum.php?mod=post&action=reply&fid=&tid=&extra=page=1&replysubmit=yes&infloat=yes"
            "&handlekey=fastpost&inajax=1%20 HTTP/1.1");
  EXPECT_EQ(requests[0].body, "message=abc&posttime=&formhash=&subject=++&connect_publish_t=0");

  // No answer at all is told apart from an answer without a phrase.
  const forum::Result<forum::ReplyOutcome> none =
      vantrel::testing::PostReply("http://127.0.0.1:1", ThreadAddress("http://127.0.0.1:1", kGbkThread), "abc");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.why().kind, forum::Why::Kind::kUnreachable);
  EXPECT_FALSE(none.why().words.empty());
}
