// Forum operations against the practice forum on loopback.
#include "forum/operations.h"
#include "forum/reply.h"
#include "forum_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace vantrel;
using vantrel::testing::ForumTest;
using vantrel::testing::PostReply;

namespace {

// The extra part comes back in the request line expected below, so the two must change together.
std::string Thread(const std::string& base, const std::string& tid) {
  return base + "/forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D201";
}

// The base set-up leaves the published version and the number of posts a draw needs as the last
// test had them, so both are set here for each test.
class Operations : public ForumTest {
 protected:
  void SetUp() override {
    // An override takes the place of the base's set-up, so it must be called here, or cookies,
    // faults and requests of the test before would stay.
    ForumTest::SetUp();
    Forum().SetPublishedVersion("1.0");
    Forum().SetDrawNeedsPosts(1);
  }
};

}  // namespace

TEST_F(Operations, RecommendUsesThePagesThreadAndHashAndDecodesByThePagesCharset) {
  const std::string user = FreshUser("recommender");
  const std::string token = SignIn(user);
  for (const char* tid : {"2295529", "2295530"}) {  // a GBK page, a UTF-8 page
    SCOPED_TRACE(tid);
    Forum().ClearRequests();
    const forum::Recommendation r =
        forum::SendRecommendation(Base(), forum::ReadReplyForm(Thread(Base(), tid)).value()).value();
    EXPECT_EQ(r.outcome, forum::Recommendation::Outcome::kAnswered);
    EXPECT_NE(r.answer.find("您已成功支持该主题"), std::string::npos) << r.answer;
    const auto requests = Forum().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine,
              "GET /forum.php?mod=viewthread&tid=" + std::string(tid) + "&extra=page%3D201 HTTP/1.0");
    EXPECT_EQ(requests[1].requestLine, "GET /forum.php?mod=misc&action=recommend&do=add&tid=" + std::string(tid) +
                                           "&hash=" + practice::ForumServer::FormHashFor(token) +
                                           "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content HTTP/1.1");
  }
  // A second support of the same thread is refused by the forum.
  EXPECT_NE(forum::SendRecommendation(Base(), forum::ReadReplyForm(Thread(Base(), "2295529")).value())
                ->answer.find("您已评价过本主题"),
            std::string::npos);
  const auto recs = Forum().Recommendations();
  EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [&](const auto& r) { return r.first == user; }), 2);
}

TEST_F(Operations, RecommendationWithoutThePagesValuesSendsNothing) {
  SignIn(FreshUser("no-values"));
  const forum::Result<forum::ReplyForm> read = forum::ReadReplyForm(Thread(Base(), "2295529"));
  ASSERT_TRUE(read.ok() && read->HasFormHash() && !read->tid.empty());
  const forum::ReplyForm& page = read.value();
  struct Case {
    const char* what;
    forum::ReplyForm page;
  };
  forum::ReplyForm noTid = page, noHash = page;
  noTid.tid.clear();
  noHash.formhash.clear();
  // An unreachable page gives nothing to send with.
  EXPECT_FALSE(forum::ReadReplyForm(Thread("http://127.0.0.1:1", "2295529")).ok());
  const Case cases[] = {{"no thread number", noTid},
                        {"no form hash", noHash},
                        {"a page without a form", forum::ReadReplyForm(Base() + "/status/404").value()}};
  Forum().ClearRequests();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const forum::Result<forum::Recommendation> r = forum::SendRecommendation(Base(), c.page);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->outcome, forum::Recommendation::Outcome::kNotSent);
  }
  EXPECT_TRUE(Forum().Requests().empty());

  // The page came, the recommendation got no answer.
  const forum::Result<forum::Recommendation> lost = forum::SendRecommendation("http://127.0.0.1:1", page);
  ASSERT_FALSE(lost.ok());
  EXPECT_EQ(lost.why().kind, forum::Why::Kind::kUnreachable);
  EXPECT_FALSE(lost.why().words.empty());
}

TEST_F(Operations, AccountPanelGivesTheFiveValuesOfTheCreditPage) {
  const std::string user = FreshUser("panel-user");
  SignIn(user);
  const forum::AccountPanel panel = forum::ReadAccountPanel(Base()).value();
  EXPECT_EQ(panel.name, user);
  EXPECT_EQ(panel.money, "1234");
  EXPECT_EQ(panel.points, "567");
  EXPECT_EQ(panel.toNextLevel, "56");
  EXPECT_EQ(panel.level, "Lv.3");
  ASSERT_EQ(Forum().Requests().size(), 1u);
  EXPECT_EQ(Forum().Requests()[0].requestLine, "GET /home.php?mod=spacecp&ac=credit&showcredit=1 HTTP/1.1");
}

TEST_F(Operations, AccountPanelSignedOutIsEmptyAndWithoutAnAnswerIsNone) {
  // The forum that answered says nobody is signed in.
  const forum::Result<forum::AccountPanel> signedOut = forum::ReadAccountPanel(Base());
  ASSERT_TRUE(signedOut.ok()) << signedOut.why().words;
  for (const std::string* value :
       {&signedOut->name, &signedOut->money, &signedOut->points, &signedOut->toNextLevel, &signedOut->level})
    EXPECT_EQ(*value, "");
  EXPECT_TRUE(signedOut->signedOut);
  // The one that did not says nothing.
  const forum::Result<forum::AccountPanel> unreachable = forum::ReadAccountPanel("http://127.0.0.1:1");
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.why().kind, forum::Why::Kind::kUnreachable);
}

// The engine's own credit page: the group's name without its label, and the
// points to the next group from its user-group page, which the credit page
// does not state.
TEST_F(Operations, AccountPanelReadsTheStockCreditAndUserGroupPages) {
  Forum().SetAnswers(practice::ForumServer::Answers::Stock);
  const std::string user = FreshUser("stock-panel");
  SignIn(user);
  const forum::AccountPanel panel = forum::ReadAccountPanel(Base()).value();
  EXPECT_EQ(panel.name, user);
  EXPECT_EQ(panel.money, "1234");
  EXPECT_EQ(panel.points, "567");
  EXPECT_EQ(panel.level, "高级会员");  // 500 to 1000 points
  EXPECT_EQ(panel.toNextLevel, "433");
  EXPECT_FALSE(panel.toNextLevelUnknown);
  std::vector<std::string> lines;
  for (const auto& r : Forum().Requests()) lines.push_back(r.requestLine);
  EXPECT_EQ(lines, (std::vector<std::string>{"GET /home.php?mod=spacecp&ac=credit&showcredit=1 HTTP/1.1",
                                             "GET /home.php?mod=spacecp&ac=usergroup HTTP/1.1"}));
  // A user-group page that names no bound for the group: the panel says the forum does not say.
  EXPECT_EQ(forum::GroupUpperBound("<tr><th>论坛元老</th><td>3000</td><td>-</td></tr>", "论坛元老"), -1);
  EXPECT_EQ(forum::GroupUpperBound("<tr><th>新手上路</th><td>0</td><td>50</td></tr>", "新手上路"), 50);
  EXPECT_EQ(forum::GroupUpperBound("<tr><th>新手上路</th><td>0</td><td>50</td></tr>", "注册会员"), -1);
}

// The engine's task list, a task it does not have, and its recommendation's answers.
TEST_F(Operations, TheStockTaskListAMissingTaskAndTheRecommendationsVerdicts) {
  Forum().SetAnswers(practice::ForumServer::Answers::Stock);
  Forum().SetSignInTask(1);
  SignIn(FreshUser("stock-task"));
  const std::vector<forum::ForumTask> tasks = forum::ReadTaskList(Base()).value();
  ASSERT_GE(tasks.size(), 1u);
  EXPECT_EQ(tasks[0], (forum::ForumTask{1, "每日签到"}));
  using Outcome = forum::TaskResult::Outcome;
  const forum::TaskResult missing = forum::ApplySignInTask(Base(), 5).value();
  EXPECT_EQ(missing.outcome, Outcome::kMissing);
  EXPECT_EQ(missing.words, "抱歉，该任务不存在或已被删除");
  EXPECT_EQ(forum::DrawSignInReward(Base(), 5)->outcome, Outcome::kMissing);
  EXPECT_EQ(forum::ApplySignInTask(Base(), 1)->outcome, Outcome::kDone);
  const forum::TaskResult again = forum::ApplySignInTask(Base(), 1).value();
  EXPECT_EQ(again.outcome, Outcome::kRefused);
  EXPECT_EQ(again.words, "抱歉，本期您已申请过此任务，请下期再来");
  Forum().SetSignInTask(5);

  using V = forum::Recommendation::Verdict;
  const forum::Recommendation first =
      forum::SendRecommendation(Base(), forum::ReadReplyForm(Thread(Base(), "2295530")).value()).value();
  EXPECT_EQ(first.outcome, forum::Recommendation::Outcome::kAnswered);
  EXPECT_EQ(first.verdict, V::kCounted) << first.answer;
  const forum::Recommendation repeat =
      forum::SendRecommendation(Base(), forum::ReadReplyForm(Thread(Base(), "2295530")).value()).value();
  EXPECT_EQ(repeat.verdict, V::kBefore) << repeat.answer;
  EXPECT_NE(repeat.words.find("您已评价过本主题"), std::string::npos) << repeat.words;
  // The verdicts of other answers.
  EXPECT_EQ(forum::RecommendVerdict("评价指数 4 +1"), V::kCounted);
  EXPECT_EQ(forum::RecommendVerdict("您已成功支持该主题"), V::kCounted);
  EXPECT_EQ(forum::RecommendVerdict("评价指数 4 您已评价过本主题"), V::kBefore);
  EXPECT_EQ(forum::RecommendVerdict("抱歉，您的请求来路不正确或表单验证串不符，无法提交"), V::kRefused);
  EXPECT_EQ(forum::RecommendVerdict("评价指数 41"), V::kRefused);
}

TEST_F(Operations, PublishedVersionIsTheTextBetweenTheMarkersAsItStands) {
  for (const char* version : {"1.0", " 1.0", "1.0.1", ""}) {
    SCOPED_TRACE(version);
    Forum().SetPublishedVersion(version);
    const forum::Result<std::string> published = forum::PublishedVersion(Forum().MakerUrl());
    ASSERT_TRUE(published.ok()) << published.why().words;
    EXPECT_EQ(published.value(), version);
  }
  const forum::Result<std::string> none = forum::PublishedVersion("http://127.0.0.1:1");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.why().kind, forum::Why::Kind::kUnreachable);
}

TEST_F(Operations, SignInTaskApplyThenDrawAfterAReply) {
  SignIn(FreshUser("daily"));
  using Outcome = forum::TaskResult::Outcome;
  EXPECT_EQ(forum::ApplySignInTask(Base())->outcome, Outcome::kDone);
  // Applying again the same day: the forum refuses, in its words.
  const forum::TaskResult again = forum::ApplySignInTask(Base()).value();
  EXPECT_EQ(again.outcome, Outcome::kRefused);
  EXPECT_EQ(again.words, "本期您已申请过此任务，请下期再来");
  // No reply yet: the draw fails.
  EXPECT_EQ(forum::DrawSignInReward(Base())->outcome, Outcome::kRefused);
  PostReply(Base(), Thread(Base(), "2295530"), "签到之后的一条回复内容");
  EXPECT_EQ(forum::DrawSignInReward(Base())->outcome, Outcome::kDone);
  EXPECT_EQ(forum::SignInTaskAddress(Base()), Base() + "/home.php?mod=task&item=new");

  std::vector<std::string> lines;
  for (const auto& r : Forum().Requests()) lines.push_back(r.requestLine);
  EXPECT_EQ(lines[0], "GET /home.php?mod=task&do=apply&id=5 HTTP/1.1");
  EXPECT_EQ(lines.back(), "GET /home.php?mod=task&do=draw&id=5 HTTP/1.1");
}

TEST_F(Operations, SignInTaskWithTheForumUnreachable) {
  for (const forum::Result<forum::TaskResult>& r :
       {forum::ApplySignInTask("http://127.0.0.1:1"), forum::DrawSignInReward("http://127.0.0.1:1")}) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.why().kind, forum::Why::Kind::kUnreachable);
    EXPECT_FALSE(r.why().words.empty());
  }
}

namespace {

struct OfferCase {
  // Becomes part of the test's name, so it must be unique in the table and hold no blanks or
  // dashes.
  const char* name;
  std::string version;  // "" = a page without the markers
  // When false, the version is still published but the program asks a port where no site answers.
  bool reachable;
  bool offered;
};

// gtest finds this by the argument's type when it prints a parameter; without it, it would print
// the raw bytes of the struct.
void PrintTo(const OfferCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

// Built on the plain forum fixture, not on Operations, because each case publishes a version of
// its own.
class UpdateOffer : public ForumTest, public ::testing::WithParamInterface<OfferCase> {};

// Any difference from 1.0 counts, even a blank in front, while an empty result offers nothing. So
// the last case offers none although 1.1 is published: the page is never read.
const OfferCase kOfferCases[] = {
    {"SameVersion", "1.0", true, false}, {"Newer", "1.1", true, true},   {"BlankBefore", " 1.0", true, true},
    {"ThirdDigit", "1.0.1", true, true}, {"NoMarkers", "", true, false}, {"SiteUnreachable", "1.1", false, false},
};

}  // namespace

TEST_P(UpdateOffer, OnlyAPageThatNamesAnotherVersionOffersOne) {
  const OfferCase& c = GetParam();
  Forum().SetPublishedVersion(c.version);
  const std::string site = c.reachable ? Forum().MakerUrl() : "http://127.0.0.1:1";
  const forum::Result<std::string> published = forum::PublishedVersion(site);
  EXPECT_EQ(published.ok(), c.reachable);
  EXPECT_EQ(published.ok() && forum::IsAnotherVersion(published.value()), c.offered);
  if (c.reachable) {
    ASSERT_EQ(Forum().Requests().size(), 1u);
    EXPECT_EQ(Forum().Requests()[0].requestLine, "GET /Bypass/BYP2-3.html HTTP/1.1");
  }
}

// The function names each case by its table entry instead of its index, so a test filter can pick
// one by name.
INSTANTIATE_TEST_SUITE_P(Pages, UpdateOffer, ::testing::ValuesIn(kOfferCases),
                         [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(Operations, TheMakersSiteGetsNoCookieOfTheForum) {
  SignIn(FreshUser("private"));
  EXPECT_EQ(forum::PublishedVersion(Forum().MakerUrl()).value(), "1.0");
  ASSERT_EQ(Forum().Requests().size(), 1u);
  EXPECT_EQ(Forum().Requests()[0].Header("Cookie"), "");
}

TEST_F(Operations, AccountPanelShowsASaneLengthOfWhatThePageHolds) {
  std::string longName;
  for (int i = 0; i < 30; ++i) longName += "名";
  SignIn(FreshUser(longName));
  std::string kept;
  for (int i = 0; i < 24; ++i) kept += "名";  // 48 bytes in the forum's code page
  EXPECT_EQ(forum::ReadAccountPanel(Base())->name, kept);
}
