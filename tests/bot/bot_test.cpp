// The bot on a virtual clock against the window in memory. Forum answers are
// scripted where the classification is under test, and come from the practice
// forum where the sign-in task is.
#include "bot/bot.h"
#include "bot/state.h"
#include "fake_window.h"
#include "forum/operations.h"
#include "forum_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel;
using vantrel::testing::FakeWindow;
using vantrel::testing::G;

namespace {

const char kMaker[] = "http://maker.example:9";
const char kThreadA[] = "http://forum.example/forum.php?mod=viewthread&tid=2295529&extra=page%3D201";
const char kThreadB[] = "http://forum.example/forum.php?mod=viewthread&tid=2295530&extra=page%3D201";

struct Posted {
  std::string thread, text;
  int64_t at;
};

class BotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bot::BotState& s = bot::State();
    s.totalCount = 0;
    s.currentCount = 0;
    s.errorCount = 0;
    s.countdownSeconds = 0;
    s.signInState = 0;
    s.drawAttempts = 0;
    b.reset();
    w.reset();
    w = std::make_unique<FakeWindow>();
    answers.clear();
    fallback.clear();
    duringPost = nullptr;
    posted.clear();
    recommended.clear();
    applies = draws = refreshes = 0;
    w->SetRaw("编辑框5", std::string(kThreadA) + "\r\n" + kThreadB);
    w->Set("编辑框7", "这是一条回复内容\r\n第二条回复内容");
    config = bot::BotConfig::Real("http://127.0.0.1:1", kMaker);
    config.postReply = [this](std::string_view, std::string_view thread, std::string_view text) {
      posted.push_back({std::string(thread), std::string(text), w->Now()});
      if (duringPost) duringPost();
      std::string answer = answers.empty() ? fallback : answers.front();
      if (!answers.empty()) answers.pop_front();
      return G(answer);
    };
    config.recommendThread = [this](std::string_view, std::string_view thread) {
      recommended.emplace_back(thread);
      return std::string();
    };
    config.applySignInTask = [this](bot::WindowPort& window, std::string_view base) {
      ++applies;
      forum::ApplySignInTask(window, base);  // nothing listens at this forum address: a failed application
    };
    config.drawSignInReward = [this](bot::WindowPort&, std::string_view) {
      ++draws;
      ++bot::State().drawAttempts;
    };
    config.refreshAccountPanel = [this](bot::WindowPort&, std::string_view, const std::function<void(int)>&) {
      ++refreshes;
    };
    config.pause = [](int) {};
    net::TransferLimits limits;
    limits.connect = std::chrono::milliseconds(200);
    net::SetTransferLimits(limits);
  }

  void TearDown() override {
    b.reset();
    w.reset();
    net::SetTransferLimits(net::TransferLimits{});
  }

  void Make() {
    b = std::make_unique<bot::Bot>(*w, config);
    for (auto& [name, handler] : b->TimerHandlers()) w->Bind(name, handler);
  }
  void Start() {
    if (!b) Make();
    b->StartBot();
    w->RunWorkers();
  }
  std::vector<std::string> Statuses() { return w->StatusesUtf8(); }
  int ReplyRows() {
    int n = 0;
    for (const auto& row : w->Log()) n += row[2] == kThreadA || row[2] == kThreadB;
    return n;
  }

  std::unique_ptr<FakeWindow> w;
  std::unique_ptr<bot::Bot> b;
  bot::BotConfig config;
  std::deque<std::string> answers;
  std::string fallback;
  std::function<void()> duringPost;
  std::vector<Posted> posted;
  std::vector<std::string> recommended;
  int applies = 0, draws = 0, refreshes = 0;
};

}  // namespace

TEST_F(BotTest, ClassifiesTheForumsAnswer) {
  struct Case {
    const char* name;
    const char* answer;
    std::vector<std::string> statuses;  // reply rows, in order
    int successes, errors, posts;       // posts include immediate retries
    bool paused;
  };
  const std::vector<Case> cases = {
      {"success", "<root>非常感谢，回复发布成功，现在将转入主题页</root>", {"回帖+支持成功"}, 1, 0, 1, false},
      {"unknown error", "无知错误", {"无知错误"}, 0, 1, 1, false},
      {"too short, retried", "您的帖子小于 10 个字符的限制", {"您的帖子小于 10 个字符的限制"}, 0, 1, 2, false},
      {"too soon, any interval",
       "抱歉，您两次发表间隔少于 15 秒，请稍候再发表",
       {"您两次发表间隔少于20秒"},
       0,
       1,
       1,
       false},
      {"closed, retried", "本主题已关闭", {"本主题已关闭"}, 0, 1, 2, false},
      {"several phrases",
       "回复发布成功 无知错误 本主题已关闭",
       {"回帖+支持成功", "无知错误", "本主题已关闭"},
       1,
       2,
       2,
       false},
      {"not signed in ends the tests",
       "您尚未登录或完善用户资料 本主题已关闭",
       {"您尚未登录或完善用户资料"},
       0,
       1,
       1,
       true},
      {"empty answer", "", {}, 0, 0, 1, false},
      {"matching nothing", "<html>something else</html>", {}, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    answers = {c.answer};
    Start();
    w->Advance(20000);
    std::vector<std::string> replyStatuses;
    for (const auto& row : w->Log()) {
      if (row[2] == kThreadA || row[2] == kThreadB) replyStatuses.push_back(net::Cp936ToUtf8(row[4]));
    }
    EXPECT_EQ(replyStatuses, c.statuses);
    EXPECT_EQ(bot::State().totalCount.load(), c.successes);
    EXPECT_EQ(bot::State().errorCount.load(), c.errors);
    EXPECT_EQ(static_cast<int>(posted.size()), c.posts);
    EXPECT_EQ(static_cast<int>(recommended.size()), c.successes);
    EXPECT_EQ(w->IsEnabled("按钮1"), c.paused);
    if (c.successes > 0) {
      EXPECT_EQ(w->CaptionUtf8("标签10"), "总共操作次数：1");
      EXPECT_EQ(w->CaptionUtf8("标签9"), "当前操作次数：1");
    }
    if (c.errors > 0) {
      EXPECT_EQ(w->CaptionUtf8("标签18"), "错误次数：" + std::to_string(c.errors));
    }
    if (c.paused) {
      EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
      EXPECT_EQ(w->CaptionUtf8("标签12"), "等待时间：0");
      ASSERT_EQ(w->Messages().size(), 1u);
      EXPECT_EQ(w->Messages()[0],
                "信息：|检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料");
    } else {
      EXPECT_EQ(w->TimerPeriod("时钟1"), 20000);  // re-armed, whatever the answer held
      EXPECT_EQ(w->TimerPeriod("时钟_等待时间倒计时"), 1000);
      EXPECT_EQ(w->TimerPeriod("时钟_防卡死"), 0);
      EXPECT_EQ(w->CaptionUtf8(bot::WindowPort::kWindow), "Vantrel maker.example- 启动中");
      EXPECT_TRUE(w->Messages().empty());
    }
    TearDown();
  }
}

TEST_F(BotTest, SuccessRowShowsAddressTextAndStatusWrittenAfterTheRecommendation) {
  w->Set("编辑框7", "只有这一条回复内容");
  std::string statusDuringRecommendation = "unset";
  config.recommendThread = [this, &statusDuringRecommendation](std::string_view, std::string_view thread) {
    recommended.emplace_back(thread);
    statusDuringRecommendation = w->Log().back()[4];
    return std::string();
  };
  fallback = "回复发布成功";
  Start();
  w->Advance(20000);
  ASSERT_EQ(ReplyRows(), 1);
  const auto& row = w->Log().back();
  EXPECT_EQ(row[0], std::to_string(w->Log().size()));
  EXPECT_EQ(row[2], posted[0].thread);
  EXPECT_EQ(row[3], G("只有这一条回复内容"));
  EXPECT_EQ(statusDuringRecommendation, "");
  EXPECT_EQ(recommended, std::vector<std::string>{posted[0].thread});

  w->Check("选择框3", false);
  w->Advance(20000);
  EXPECT_EQ(Statuses().back(), "回帖成功");
  EXPECT_EQ(recommended.size(), 1u);
}

TEST_F(BotTest, CountdownAndFirstCycleOneIntervalAfterStart) {
  Start();
  EXPECT_FALSE(w->IsEnabled("按钮1"));
  EXPECT_TRUE(w->IsEnabled("按钮2"));
  EXPECT_EQ(w->TimerPeriod("时钟_取用户信息"), 60000);
  EXPECT_EQ(refreshes, 1);  // the panel right away
  w->Advance(3000);
  EXPECT_EQ(w->CaptionUtf8("标签12"), "等待时间：17");
  EXPECT_TRUE(posted.empty());
  w->Advance(17000);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].at, 20000);
  w->Advance(60000);
  EXPECT_EQ(refreshes, 2);
}

TEST_F(BotTest, IntervalZeroOrEmptyStopsTheReplyTimer) {
  for (const char* interval : {"0", "", "abc"}) {
    SCOPED_TRACE(interval);
    SetUp();
    w->Set("编辑框1", interval);
    Start();
    EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
    w->Advance(3000);
    EXPECT_EQ(w->CaptionUtf8("标签12"), "等待时间：-3");
    w->Advance(100000);
    EXPECT_TRUE(posted.empty());
    TearDown();
  }
  // Emptied while waiting: after the next cycle the reply timer stays stopped.
  SetUp();
  Start();
  w->Set("编辑框1", "");
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
  w->Advance(100000);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(BotTest, SlowCycleGuardRestartsTheReplyTimerAtSixSeconds) {
  std::string captionAtGuard;
  int replyPeriodAtGuard = -1;
  duringPost = [&] {
    if (posted.size() != 1) return;
    w->Advance(8000);  // the forum takes 8 seconds
    captionAtGuard = w->CaptionUtf8(bot::WindowPort::kWindow);
    replyPeriodAtGuard = w->TimerPeriod("时钟1");
  };
  fallback = "回复发布成功";
  Start();
  w->Advance(20000);
  EXPECT_EQ(captionAtGuard, "Vantrel - 启动中");
  EXPECT_EQ(replyPeriodAtGuard, 20000);
  EXPECT_EQ(w->TimerPeriod("时钟_防卡死"), 0);  // the slow cycle's re-arm ended the guard
  w->Advance(40000);
  ASSERT_GE(posted.size(), 2u);
  EXPECT_EQ(posted[0].at, 20000);
  EXPECT_EQ(posted[1].at, 20000 + 6000 + 20000);  // one interval after the guard, not after the cycle
}

TEST_F(BotTest, RestBeginsOnlyWhenTheCountTextEqualsTheSetting) {
  struct Case {
    const char* setting;
    int restAfter;  // 0: never
  };
  const Case cases[] = {{"3", 3}, {"003", 0}, {" 3", 0}, {"0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SetUp();
    fallback = "回复发布成功";
    w->Set("编辑框3", c.setting);
    w->Set("编辑框4", "50");
    Start();
    int restedAt = 0;
    for (int i = 1; i <= 6 && restedAt == 0; ++i) {
      w->Advance(20000);
      if (w->TimerPeriod("时钟_休息") > 0) restedAt = i;
    }
    EXPECT_EQ(restedAt, c.restAfter);
    if (c.restAfter > 0) {
      EXPECT_EQ(w->TimerPeriod("时钟_休息"), 50000);
      EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
      EXPECT_EQ(w->TimerPeriod("时钟_取用户信息"), 0);
      EXPECT_EQ(w->CaptionUtf8("标签12"), "等待时间：休息中");
      EXPECT_EQ(w->CaptionUtf8(bot::WindowPort::kWindow), "Vantrel maker.example - 休息中");
      EXPECT_EQ(bot::State().currentCount.load(), 0);
      EXPECT_EQ(bot::State().totalCount.load(), 3);
      const std::size_t before = posted.size();
      w->Advance(50000);  // the rest ends: the reply timer runs again, nothing else
      EXPECT_EQ(w->TimerPeriod("时钟_休息"), 0);
      EXPECT_EQ(w->TimerPeriod("时钟1"), 20000);
      EXPECT_EQ(w->TimerPeriod("时钟_等待时间倒计时"), 0);
      EXPECT_EQ(w->TimerPeriod("时钟_取用户信息"), 0);
      EXPECT_EQ(w->CaptionUtf8(bot::WindowPort::kWindow), "Vantrel - 启动中");
      w->Advance(20000);
      EXPECT_EQ(posted.size(), before + 1);
    }
    TearDown();
  }
  // Lowered below the current count while running: no rest until start resets the counts.
  SetUp();
  fallback = "回复发布成功";
  w->Set("编辑框3", "20");
  Start();
  for (int i = 0; i < 4; ++i) w->Advance(20000);
  w->Set("编辑框3", "2");
  for (int i = 0; i < 10; ++i) w->Advance(20000);
  EXPECT_EQ(w->TimerPeriod("时钟_休息"), 0);
  b->PauseBot();
  b->StartBot();
  w->Advance(40000);
  EXPECT_EQ(w->TimerPeriod("时钟_休息"), 120000);
}

TEST_F(BotTest, StartAfterPauseResetsCountsButKeepsLabels) {
  fallback = "回复发布成功";
  Start();
  w->Advance(40000);
  EXPECT_EQ(w->CaptionUtf8("标签10"), "总共操作次数：2");
  b->PauseBot();
  EXPECT_TRUE(w->IsEnabled("按钮1"));
  EXPECT_FALSE(w->IsEnabled("按钮2"));
  for (const char* t : {"时钟1", "时钟_等待时间倒计时", "时钟_取用户信息", "时钟_防卡死"})
    EXPECT_EQ(w->TimerPeriod(t), 0);
  b->StartBot();
  EXPECT_EQ(bot::State().totalCount.load(), 0);
  EXPECT_EQ(w->CaptionUtf8("标签10"), "总共操作次数：2");
  EXPECT_EQ(w->CaptionUtf8("标签9"), "当前操作次数：2");
  w->Advance(20000);
  EXPECT_EQ(w->CaptionUtf8("标签10"), "总共操作次数：1");
}

TEST_F(BotTest, PauseStopsAllTraffic) {
  // A cycle under way finishes its request and logs it, but does not re-arm or recommend.
  fallback = "回复发布成功";
  duringPost = [this] {
    if (posted.size() == 1) b->PauseBot();
  };
  Start();
  w->Advance(20000);
  EXPECT_EQ(ReplyRows(), 1);
  EXPECT_EQ(Statuses().back(), "回帖成功");
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
  EXPECT_EQ(w->TimerPeriod("时钟_等待时间倒计时"), 0);
  w->Advance(200000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(BotTest, RetryStartedBeforeAPauseDoesNotPost) {
  fallback = "本主题已关闭";
  Start();
  w->autoRunWorkers = false;
  w->Advance(20000);
  w->RunOneWorker();  // the tick's cycle: it posts and queues its retry
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(w->WorkersQueued(), 1u);
  b->PauseBot();
  w->RunWorkers();
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
  EXPECT_EQ(w->TimerPeriod("时钟_防卡死"), 0);
}

TEST_F(BotTest, RestEndingAfterAPauseLeavesTheBotPaused) {
  fallback = "回复发布成功";
  w->Set("编辑框3", "1");
  Start();
  w->Advance(20000);
  ASSERT_EQ(w->TimerPeriod("时钟_休息"), 120000);
  b->PauseBot();
  const std::string caption = w->CaptionUtf8(bot::WindowPort::kWindow);
  w->Advance(400000);
  EXPECT_EQ(w->TimerPeriod("时钟_休息"), 0);
  EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(w->CaptionUtf8(bot::WindowPort::kWindow), caption);
}

TEST_F(BotTest, ImmediateRetriesAreBounded) {
  fallback = "您的帖子小于 10 个字符的限制";
  Start();
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 1u + bot::Bot::kMaxRetryChain);
  for (const auto& p : posted) EXPECT_EQ(p.at, 20000);
  EXPECT_EQ(w->TimerPeriod("时钟1"), 20000);  // then the chain waits for the interval
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 2u * (1 + bot::Bot::kMaxRetryChain));
}

TEST_F(BotTest, ApplicationComesFirstAndOnlyOncePerProgramRun) {
  fallback = "";  // the reply fails
  Start();
  w->autoRunWorkers = false;
  w->Advance(20000);
  b->OnReplyTick();  // a second cycle overlapping the first
  w->RunWorkers();
  EXPECT_EQ(applies, 1);
  ASSERT_FALSE(w->Log().empty());
  EXPECT_EQ(w->Log()[0][2], "http://127.0.0.1:1/home.php?mod=task&item=new");
  EXPECT_EQ(Statuses()[0], "申请失败");
  w->autoRunWorkers = true;
  b->PauseBot();
  b->StartBot();
  w->Advance(60000);
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(bot::State().signInState.load(), 1);
}

TEST_F(BotTest, FiveFailedDrawsAndNoSixth) {
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 8; ++i) w->Advance(20000);
  EXPECT_EQ(bot::State().totalCount.load(), 8);
  EXPECT_EQ(draws, 5);
}

TEST_F(BotTest, SignInOffSkipsBothSteps) {
  w->Check("选择框4", false);
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 3; ++i) w->Advance(20000);
  EXPECT_EQ(applies, 0);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(ReplyRows(), 3);
}

TEST_F(BotTest, NoRepeatPausesWhenEveryThreadHasItsReply) {
  w->Check("选择框1", true);
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 4; ++i) w->Advance(20000);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[0].thread, posted[1].thread);
  EXPECT_TRUE(w->IsEnabled("按钮1"));
  EXPECT_EQ(w->TimerPeriod("时钟1"), 0);
  EXPECT_EQ(w->CaptionUtf8("标签12"), "等待时间：帖子已全部回复,已暂停");
  // A new start begins a new round.
  b->StartBot();
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 3u);
}

TEST_F(BotTest, TextsInListOrderWhenNotRandom) {
  w->Check("选择框2", false);
  w->Set("编辑框7", "第一条回复内容\r\n第二条回复内容\r\n第三条回复内容");
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 4; ++i) w->Advance(20000);
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].text, G("第一条回复内容"));
  EXPECT_EQ(posted[1].text, G("第二条回复内容"));
  EXPECT_EQ(posted[2].text, G("第三条回复内容"));
  EXPECT_EQ(posted[3].text, G("第一条回复内容"));
}

TEST_F(BotTest, RandomPicksUseEveryLineAndTheLinesAsTheyStand) {
  w->SetRaw("编辑框5", std::string(kThreadA) + "\r\n" + kThreadB);
  w->Set("编辑框7", " 带空格的回复内容 ");
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 40; ++i) w->Advance(20000);
  int a = 0;
  for (const auto& p : posted) {
    a += p.thread == kThreadA;
    EXPECT_EQ(p.text, G(" 带空格的回复内容 "));
  }
  EXPECT_GT(a, 0);
  EXPECT_LT(a, 40);
}

TEST_F(BotTest, EmptyListsReArmWithoutPostingAndSayWhy) {
  w->Set("编辑框5", "");
  Start();
  w->Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(w->CaptionUtf8("标签12"), "等待时间：帖子号列表为空");
  EXPECT_EQ(w->TimerPeriod("时钟1"), 20000);
  w->SetRaw("编辑框5", kThreadA);
  w->Set("编辑框7", "");
  w->Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(w->CaptionUtf8("标签12"), "等待时间：回复内容为空");
  w->Set("编辑框7", "一条足够长的回复内容");
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
}
