// Forum operations against the practice forum on loopback.
#include "forum/operations.h"
#include "bot/state.h"
#include "fake_window.h"
#include "forum/reply.h"
#include "forum_fixture.h"
#include "net/text.h"

#include <string>
#include <vector>

using namespace vantrel;
using vantrel::testing::FakeWindow;
using vantrel::testing::ForumTest;
using vantrel::testing::G;

namespace {

std::string Thread(const std::string& base, const std::string& tid) {
  return base + "/forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D201";
}

class Operations : public ForumTest {
 protected:
  void SetUp() override {
    ForumTest::SetUp();
    bot::State().signInState = 0;
    bot::State().drawAttempts = 0;
    Forum().SetPublishedVersion("1.0");
    Forum().SetDrawNeedsPosts(1);
  }
  FakeWindow w;
};

}  // namespace

TEST_F(Operations, RecommendUsesThePagesThreadAndHashAndDecodesByThePagesCharset) {
  const std::string token = SignIn("recommender");
  for (const char* tid : {"2295529", "2295530"}) {  // a GBK page, a UTF-8 page
    SCOPED_TRACE(tid);
    Forum().ClearRequests();
    const std::string answer = forum::RecommendThread(Base(), Thread(Base(), tid));
    EXPECT_NE(net::FindText(answer, G("您已成功支持该主题")), -1) << net::Cp936ToUtf8(answer);
    const auto requests = Forum().Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine,
              "GET /forum.php?mod=viewthread&tid=" + std::string(tid) + "&extra=page%3D201 HTTP/1.0");
    EXPECT_EQ(requests[1].requestLine, "GET /forum.php?mod=misc&action=recommend&do=add&tid=" + std::string(tid) +
                                           "&hash=" + practice::ForumServer::FormHashFor(token) +
                                           "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content HTTP/1.1");
  }
  // A second support of the same thread is refused by the forum.
  EXPECT_NE(net::FindText(forum::RecommendThread(Base(), Thread(Base(), "2295529")), G("您已评价过本主题")), -1);
  const auto recs = Forum().Recommendations();
  ASSERT_EQ(recs.size(), 2u);

  // Unreachable forum: an empty answer.
  EXPECT_EQ(forum::RecommendThread("http://127.0.0.1:1", Thread("http://127.0.0.1:1", "2295529")), "");
}

TEST_F(Operations, AccountPanelShowsTheFiveValuesAfterTheOneSecondPause) {
  SignIn("panel-user");
  w.SetCaption("标签5", G("昵称："));
  w.SetCaption("标签19", G("升级还需：0 积分"));
  int pausedFor = 0;
  std::vector<std::string> duringPause;
  std::size_t requestsAtPause = 0;
  forum::RefreshAccountPanel(w, Base(), [&](int ms) {
    pausedFor = ms;
    requestsAtPause = Forum().Requests().size();
    for (const char* l : {"标签5", "标签6", "标签7", "标签19"}) duringPause.push_back(w.CaptionUtf8(l));
  });
  EXPECT_EQ(pausedFor, 1000);
  EXPECT_EQ(requestsAtPause, 1u);  // the answer had arrived before the pause
  EXPECT_EQ(duringPause, (std::vector<std::string>{"昵称：", "金钱：", "积分：", "升级还需：0 积分"}));
  EXPECT_EQ(w.CaptionUtf8("标签5"), "账号：panel-user");
  EXPECT_EQ(w.CaptionUtf8("标签6"), "金钱：1234");
  EXPECT_EQ(w.CaptionUtf8("标签7"), "积分：567");
  EXPECT_EQ(w.CaptionUtf8("标签19"), "升级还需：56 积分");
  EXPECT_EQ(w.CaptionUtf8("标签2"), "等级：Lv.3");
  EXPECT_EQ(Forum().Requests()[0].requestLine, "GET /home.php?mod=spacecp&ac=credit&showcredit=1 HTTP/1.1");
}

TEST_F(Operations, AccountPanelWithoutAnswerShowsBarePrefixes) {
  for (const std::string& base : {Base(), std::string("http://127.0.0.1:1")}) {  // signed out; unreachable
    SCOPED_TRACE(base);
    forum::RefreshAccountPanel(w, base, [](int) {});
    EXPECT_EQ(w.CaptionUtf8("标签5"), "账号：");
    EXPECT_EQ(w.CaptionUtf8("标签6"), "金钱：");
    EXPECT_EQ(w.CaptionUtf8("标签7"), "积分：");
    EXPECT_EQ(w.CaptionUtf8("标签19"), "升级还需： 积分");
    EXPECT_EQ(w.CaptionUtf8("标签2"), "等级：");
  }
}

TEST_F(Operations, UpdateOfferOnlyWhenThePageNamesAnotherVersion) {
  struct Case {
    const char* name;
    std::string version;  // "" = a page without the markers
    bool reachable;
    bool asked;
  };
  const Case cases[] = {
      {"same version", "1.0", true, false}, {"newer", "1.1", true, true},    {"blank before", " 1.0", true, true},
      {"third digit", "1.0.1", true, true}, {"no markers", "", true, false}, {"site unreachable", "1.1", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWindow window;
    Forum().SetPublishedVersion(c.version);
    Forum().ClearRequests();
    const std::string site = c.reachable ? Forum().MakerUrl() : "http://127.0.0.1:1";
    forum::CheckForUpdate(window, site);
    EXPECT_EQ(window.Messages().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(window.Messages()[0], "信息：|发现新版本,是否去官方下载？");
    }
    EXPECT_EQ(window.endedWith, -1);  // "No" goes on
    EXPECT_TRUE(window.opened.empty());
    if (c.reachable) {
      ASSERT_FALSE(Forum().Requests().empty());
      EXPECT_EQ(Forum().Requests()[0].requestLine, "GET /Bypass/BYP2-3.html HTTP/1.1");
    }
  }
  FakeWindow yes;
  yes.answerYes = true;
  Forum().SetPublishedVersion("2.0");
  forum::CheckForUpdate(yes, Forum().MakerUrl());
  EXPECT_EQ(yes.opened, std::vector<std::string>{Forum().MakerUrl() + "/"});
  EXPECT_EQ(yes.endedWith, 0);
}

TEST_F(Operations, SignInTaskApplyThenDrawAfterAReply) {
  SignIn("daily");
  forum::ApplySignInTask(w, Base());
  EXPECT_EQ(bot::State().signInState.load(), 1);
  ASSERT_EQ(w.Log().size(), 1u);
  EXPECT_EQ(w.Log()[0][2], Base() + "/home.php?mod=task&item=new");
  EXPECT_EQ(net::Cp936ToUtf8(w.Log()[0][3]), "申请每日签到任务");
  EXPECT_EQ(net::Cp936ToUtf8(w.Log()[0][4]), "申请成功");

  // Applying again the same day: the forum refuses, the row says so, the state is 1 all the same.
  bot::State().signInState = 0;
  forum::ApplySignInTask(w, Base());
  EXPECT_EQ(bot::State().signInState.load(), 1);
  EXPECT_EQ(net::Cp936ToUtf8(w.Log()[1][3]), "每日签到，本期您已申请过此任务，请下期再来");
  EXPECT_EQ(net::Cp936ToUtf8(w.Log()[1][4]), "申请失败");

  // No reply yet: the draw fails without a row.
  forum::DrawSignInReward(w, Base());
  EXPECT_EQ(bot::State().drawAttempts.load(), 1);
  EXPECT_EQ(w.Log().size(), 2u);

  forum::PostReply(Base(), Thread(Base(), "2295530"), G("签到之后的一条回复内容"));
  forum::DrawSignInReward(w, Base());
  EXPECT_EQ(bot::State().signInState.load(), 2);
  ASSERT_EQ(w.Log().size(), 3u);
  EXPECT_EQ(net::Cp936ToUtf8(w.Log()[2][3]), "领取每日签到任务");
  EXPECT_EQ(net::Cp936ToUtf8(w.Log()[2][4]), "领取成功");
  EXPECT_EQ(bot::State().drawAttempts.load(), 1);

  std::vector<std::string> lines;
  for (const auto& r : Forum().Requests()) lines.push_back(r.requestLine);
  EXPECT_EQ(lines[0], "GET /home.php?mod=task&do=apply&id=5 HTTP/1.1");
  EXPECT_EQ(lines.back(), "GET /home.php?mod=task&do=draw&id=5 HTTP/1.1");
}

TEST_F(Operations, SignInTaskWithTheForumUnreachable) {
  forum::ApplySignInTask(w, "http://127.0.0.1:1");
  EXPECT_EQ(bot::State().signInState.load(), 1);
  EXPECT_EQ(net::Cp936ToUtf8(w.Log()[0][4]), "申请失败");
  forum::DrawSignInReward(w, "http://127.0.0.1:1");
  EXPECT_EQ(bot::State().drawAttempts.load(), 1);
  EXPECT_EQ(w.Log().size(), 1u);
}
