// The bot on a virtual clock against the window in memory. Forum answers are
// scripted where the classification is under test, and come from the practice
// forum where the sign-in task is.
#include "bot/bot.h"
#include "bot/controls.h"
#include "fake_window.h"
#include "forum/operations.h"
#include "forum_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::controls;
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

forum::ReplyForm WellFormedPage() {
  forum::ReplyForm form;
  form.pageRead = true;
  form.tid = "2295529";
  form.posttime = "1734350000";
  form.formhash = "0a1b2c3d";
  form.fid = "2";
  return form;
}

class BotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    w = std::make_unique<FakeWindow>();
    w->SetRaw(kThreadListBox, std::string(kThreadA) + "\r\n" + kThreadB);
    w->Set(kReplyTextBox, "这是一条回复内容\r\n第二条回复内容");
    config = bot::BotConfig::Real("http://127.0.0.1:1", kMaker);
    config.readReplyForm = [this](std::string_view thread) {
      fetched.emplace_back(thread);
      forum::ReplyForm form = page;
      form.thread = std::string(thread);
      if (duringFetch) duringFetch();
      return form;
    };
    config.submitReply = [this](std::string_view, const forum::ReplyForm& form, std::string_view text) {
      posted.push_back({form.thread, std::string(text), w->Now()});
      if (duringPost) duringPost();
      std::string answer = answers.empty() ? fallback : answers.front();
      if (!answers.empty()) answers.pop_front();
      return forum::ClassifyReplyAnswer(G(answer));
    };
    config.sendRecommendation = [this](std::string_view, const forum::ReplyForm& threadPage) {
      recommended.push_back(threadPage.thread);
      if (duringRecommendation) duringRecommendation();
      return forum::Recommendation{forum::Recommendation::Outcome::kAnswered, "", ""};
    };
    config.applySignInTask = [this](std::string_view base) {
      ++applies;
      return forum::ApplySignInTask(base);  // nothing listens at this forum address: a failed application
    };
    config.drawSignInReward = [this](std::string_view) {
      ++draws;
      return forum::TaskResult{forum::TaskResult::Outcome::kRefused, ""};
    };
    config.readAccountPanel = [this](std::string_view) {
      ++refreshes;
      return forum::AccountPanel{};
    };
    config.pause = [](int) {};
    net::TransferLimits limits;
    limits.connect = std::chrono::milliseconds(200);
    net::SetTransferLimits(limits);
  }

  void TearDown() override { net::SetTransferLimits(net::TransferLimits{}); }

  void Make() {
    b = std::make_unique<bot::Bot>(*w, config);
    for (auto& [name, handler] : b->TimerHandlers()) w->Bind(name, handler);
  }
  void Start() {
    if (!b) Make();
    b->StartBot();
    w->RunWorkers();
  }
  const bot::BotState& State() const { return b->state(); }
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
  std::function<void()> duringFetch;  // the thread page of a reply, or of a recommendation
  std::function<void()> duringRecommendation;
  forum::ReplyForm page = WellFormedPage();  // what every thread page gives
  std::vector<std::string> fetched;
  std::vector<Posted> posted;
  std::vector<std::string> recommended;
  int applies = 0, draws = 0, refreshes = 0;
};

}  // namespace

namespace {

struct AnswerCase {
  const char* name;
  const char* answer;
  std::vector<std::string> statuses;  // reply rows, in order
  int successes, errors, posts;       // posts include immediate retries
  bool paused;
};

const AnswerCase kAnswerCases[] = {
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

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class AnswerClassification : public BotTest, public ::testing::WithParamInterface<AnswerCase> {};

}  // namespace

TEST_P(AnswerClassification, CountsLogsAndReArmsByThePhrasesFound) {
  const AnswerCase& c = GetParam();
  answers = {c.answer};
  Start();
  w->Advance(20000);
  std::vector<std::string> replyStatuses;
  for (const auto& row : w->Log()) {
    if (row[2] == kThreadA || row[2] == kThreadB) replyStatuses.push_back(net::Cp936ToUtf8(row[4]));
  }
  EXPECT_EQ(replyStatuses, c.statuses);
  EXPECT_EQ(State().totalCount.load(), c.successes);
  EXPECT_EQ(State().errorCount.load(), c.errors);
  EXPECT_EQ(static_cast<int>(posted.size()), c.posts);
  EXPECT_EQ(static_cast<int>(recommended.size()), c.successes);
  EXPECT_EQ(w->IsEnabled(kStartButton), c.paused);
  if (c.successes > 0) {
    EXPECT_EQ(w->CaptionUtf8(kTotalCountLabel), "总共操作次数：1");
    EXPECT_EQ(w->CaptionUtf8(kCurrentCountLabel), "当前操作次数：1");
  }
  if (c.errors > 0) {
    EXPECT_EQ(w->CaptionUtf8(kErrorCountLabel), "错误次数：" + std::to_string(c.errors));
  }
  if (c.paused) {
    EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
    EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：0");
    ASSERT_EQ(w->Messages().size(), 1u);
    EXPECT_EQ(w->Messages()[0],
              "信息：|检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料");
    // The same words by the tray icon, for a user whose window is in the tray.
    EXPECT_EQ(w->notices, std::vector<std::string>{w->Messages()[0]});
  } else {
    EXPECT_EQ(w->TimerPeriod(kReplyTimer), 20000);  // re-armed, whatever the answer held
    EXPECT_EQ(w->TimerPeriod(kCountdownTimer), 1000);
    EXPECT_EQ(w->TimerPeriod(kGuardTimer), 0);
    EXPECT_EQ(w->CaptionUtf8(kWindow), "Vantrel maker.example- 启动中");
    EXPECT_TRUE(w->Messages().empty());
    EXPECT_TRUE(w->notices.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerClassification, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(BotTest, SuccessRowShowsAddressTextAndStatusWrittenAfterTheRecommendation) {
  w->Set(kReplyTextBox, "只有这一条回复内容");
  std::string statusDuringRecommendation = "unset";
  duringRecommendation = [this, &statusDuringRecommendation] { statusDuringRecommendation = w->Log().back()[4]; };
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

  w->Check(kRecommendCheck, false);
  w->Advance(20000);
  EXPECT_EQ(Statuses().back(), "回帖成功");
  EXPECT_EQ(recommended.size(), 1u);
}

TEST_F(BotTest, CountdownAndFirstCycleOneIntervalAfterStart) {
  Start();
  EXPECT_FALSE(w->IsEnabled(kStartButton));
  EXPECT_TRUE(w->IsEnabled(kPauseButton));
  EXPECT_EQ(w->TimerPeriod(kAccountTimer), 60000);
  EXPECT_EQ(refreshes, 1);  // the panel right away
  w->Advance(3000);
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：17");
  EXPECT_TRUE(posted.empty());
  w->Advance(17000);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].at, 20000);
  w->Advance(60000);
  EXPECT_EQ(refreshes, 2);
}

class NoInterval : public BotTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(NoInterval, StopsTheReplyTimerWhileTheCountdownRunsOn) {
  w->Set(kReplyIntervalBox, GetParam());
  Start();
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  w->Advance(3000);
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：-3");
  w->Advance(100000);
  EXPECT_TRUE(posted.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, NoInterval, ::testing::Values("0", "", "abc"));

TEST_F(BotTest, IntervalEmptiedWhileWaitingStopsTheReplyTimerAfterTheNextCycle) {
  Start();
  w->Set(kReplyIntervalBox, "");
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  w->Advance(100000);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(BotTest, SlowCycleGuardRestartsTheReplyTimerAtSixSeconds) {
  std::string captionAtGuard;
  int replyPeriodAtGuard = -1;
  duringPost = [&] {
    if (posted.size() != 1) return;
    w->Advance(8000);  // the forum takes 8 seconds
    captionAtGuard = w->CaptionUtf8(kWindow);
    replyPeriodAtGuard = w->TimerPeriod(kReplyTimer);
  };
  fallback = "回复发布成功";
  Start();
  w->Advance(20000);
  EXPECT_EQ(captionAtGuard, "Vantrel - 启动中");
  EXPECT_EQ(replyPeriodAtGuard, 20000);
  EXPECT_EQ(w->TimerPeriod(kGuardTimer), 0);  // the slow cycle's re-arm ended the guard
  w->Advance(40000);
  ASSERT_GE(posted.size(), 2u);
  EXPECT_EQ(posted[0].at, 20000);
  EXPECT_EQ(posted[1].at, 20000 + 6000 + 20000);  // one interval after the guard, not after the cycle
}

namespace {

struct RestCase {
  const char* setting;
  int restAfter;  // 0: never
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << '"' << c.setting << '"'; }

class RestSetting : public BotTest, public ::testing::WithParamInterface<RestCase> {};

}  // namespace

TEST_P(RestSetting, RestBeginsOnlyWhenTheCountTextEqualsTheSetting) {
  const RestCase& c = GetParam();
  fallback = "回复发布成功";
  w->Set(kRestAfterBox, c.setting);
  w->Set(kRestLengthBox, "50");
  Start();
  int restedAt = 0;
  for (int i = 1; i <= 6 && restedAt == 0; ++i) {
    w->Advance(20000);
    if (w->TimerPeriod(kRestTimer) > 0) restedAt = i;
  }
  EXPECT_EQ(restedAt, c.restAfter);
  if (c.restAfter == 0) return;
  EXPECT_EQ(w->TimerPeriod(kRestTimer), 50000);
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  EXPECT_EQ(w->TimerPeriod(kAccountTimer), 0);
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：休息中");
  EXPECT_EQ(w->CaptionUtf8(kWindow), "Vantrel maker.example - 休息中");
  EXPECT_EQ(State().currentCount.load(), 0);
  EXPECT_EQ(State().totalCount.load(), 3);
  const std::size_t before = posted.size();
  w->Advance(50000);  // the rest ends: the reply timer runs again, nothing else
  EXPECT_EQ(w->TimerPeriod(kRestTimer), 0);
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 20000);
  EXPECT_EQ(w->TimerPeriod(kCountdownTimer), 0);
  EXPECT_EQ(w->TimerPeriod(kAccountTimer), 0);
  EXPECT_EQ(w->CaptionUtf8(kWindow), "Vantrel - 启动中");
  w->Advance(20000);
  EXPECT_EQ(posted.size(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, RestSetting,
                         ::testing::Values(RestCase{"3", 3}, RestCase{"003", 0}, RestCase{" 3", 0}, RestCase{"0", 0}));

TEST_F(BotTest, RestSettingLoweredBelowTheCountWaitsForTheNextStart) {
  fallback = "回复发布成功";
  w->Set(kRestAfterBox, "20");
  Start();
  for (int i = 0; i < 4; ++i) w->Advance(20000);
  w->Set(kRestAfterBox, "2");
  for (int i = 0; i < 10; ++i) w->Advance(20000);
  EXPECT_EQ(w->TimerPeriod(kRestTimer), 0);
  b->PauseBot();
  b->StartBot();
  w->Advance(40000);
  EXPECT_EQ(w->TimerPeriod(kRestTimer), 120000);
}

TEST_F(BotTest, StartAfterPauseResetsCountsButKeepsLabels) {
  fallback = "回复发布成功";
  Start();
  w->Advance(40000);
  EXPECT_EQ(w->CaptionUtf8(kTotalCountLabel), "总共操作次数：2");
  b->PauseBot();
  EXPECT_TRUE(w->IsEnabled(kStartButton));
  EXPECT_FALSE(w->IsEnabled(kPauseButton));
  for (controls::Name t : {kReplyTimer, kCountdownTimer, kAccountTimer, kGuardTimer}) EXPECT_EQ(w->TimerPeriod(t), 0);
  b->StartBot();
  EXPECT_EQ(State().totalCount.load(), 0);
  EXPECT_EQ(w->CaptionUtf8(kTotalCountLabel), "总共操作次数：2");
  EXPECT_EQ(w->CaptionUtf8(kCurrentCountLabel), "当前操作次数：2");
  w->Advance(20000);
  EXPECT_EQ(w->CaptionUtf8(kTotalCountLabel), "总共操作次数：1");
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
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  EXPECT_EQ(w->TimerPeriod(kCountdownTimer), 0);
  w->Advance(200000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(w->notices.empty());  // the user's own pause needs no notice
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
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  EXPECT_EQ(w->TimerPeriod(kGuardTimer), 0);
}

TEST_F(BotTest, RestEndingAfterAPauseLeavesTheBotPaused) {
  fallback = "回复发布成功";
  w->Set(kRestAfterBox, "1");
  Start();
  w->Advance(20000);
  ASSERT_EQ(w->TimerPeriod(kRestTimer), 120000);
  b->PauseBot();
  const std::string caption = w->CaptionUtf8(kWindow);
  w->Advance(400000);
  EXPECT_EQ(w->TimerPeriod(kRestTimer), 0);
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(w->CaptionUtf8(kWindow), caption);
}

TEST_F(BotTest, ImmediateRetriesAreBounded) {
  fallback = "您的帖子小于 10 个字符的限制";
  Start();
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 1u + bot::Bot::kMaxRetryChain);
  for (const auto& p : posted) EXPECT_EQ(p.at, 20000);
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 20000);  // then the chain waits for the interval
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
  EXPECT_EQ(State().signInState.load(), 1);
}

TEST_F(BotTest, FiveFailedDrawsAndNoSixth) {
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 8; ++i) w->Advance(20000);
  EXPECT_EQ(State().totalCount.load(), 8);
  EXPECT_EQ(draws, 5);
}

TEST_F(BotTest, SignInOffSkipsBothSteps) {
  w->Check(kSignInCheck, false);
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 3; ++i) w->Advance(20000);
  EXPECT_EQ(applies, 0);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(ReplyRows(), 3);
}

TEST_F(BotTest, NoRepeatPausesWhenEveryThreadHasItsReply) {
  w->Check(kNoRepeatCheck, true);
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 4; ++i) w->Advance(20000);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[0].thread, posted[1].thread);
  EXPECT_TRUE(w->IsEnabled(kStartButton));
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：帖子已全部回复,已暂停");
  EXPECT_EQ(w->notices, std::vector<std::string>{"信息：|帖子已全部回复,已暂停"});
  // A new start begins a new round.
  b->StartBot();
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 3u);
}

TEST_F(BotTest, TextsInListOrderWhenNotRandom) {
  w->Check(kRandomTextCheck, false);
  w->Set(kReplyTextBox, "第一条回复内容\r\n第二条回复内容\r\n第三条回复内容");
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
  w->SetRaw(kThreadListBox, std::string(kThreadA) + "\r\n" + kThreadB);
  w->Set(kReplyTextBox, " 带空格的回复内容 ");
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
  w->Set(kThreadListBox, "");
  Start();
  w->Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：帖子号列表为空");
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 20000);
  w->SetRaw(kThreadListBox, kThreadA);
  w->Set(kReplyTextBox, "");
  w->Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：回复内容为空");
  w->Set(kReplyTextBox, "一条足够长的回复内容");
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(BotTest, DrawnRewardIsLoggedBeforeItsReplyAndEndsTheDraws) {
  config.drawSignInReward = [this](std::string_view) {
    ++draws;
    return forum::TaskResult{forum::TaskResult::Outcome::kDone, ""};
  };
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 3; ++i) w->Advance(20000);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(State().signInState.load(), 2);
  ASSERT_EQ(w->Log().size(), 5u);  // application, draw, three replies
  EXPECT_EQ(w->Log()[1][2], "http://127.0.0.1:1/home.php?mod=task&item=new");
  EXPECT_EQ(net::Cp936ToUtf8(w->Log()[1][3]), "领取每日签到任务");
  EXPECT_EQ(Statuses()[1], "领取成功");
  EXPECT_EQ(Statuses()[2], "回帖+支持成功");
}

TEST_F(BotTest, ANewBotStartsWithEveryCountAtZero) {
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 3; ++i) w->Advance(20000);
  ASSERT_EQ(State().totalCount.load(), 3);
  ASSERT_EQ(State().signInState.load(), 1);
  const bot::Bot fresh(*w, config);
  EXPECT_EQ(fresh.state().totalCount.load(), 0);
  EXPECT_EQ(fresh.state().errorCount.load(), 0);
  EXPECT_EQ(fresh.state().signInState.load(), 0);
  b->ResetSignInTask();
  EXPECT_EQ(State().signInState.load(), 0);
  EXPECT_EQ(State().drawAttempts.load(), 0);
}

namespace {

// The account panel from the practice forum's credit page.
class AccountPanel : public vantrel::testing::ForumTest {
 protected:
  FakeWindow w;
};

}  // namespace

TEST_F(AccountPanel, ShowsTheFiveValuesAfterTheOneSecondPause) {
  const std::string user = FreshUser("panel-user");
  SignIn(user);
  w.SetCaption(kNameLabel, G("昵称："));
  w.SetCaption(kNextLevelLabel, G("升级还需：0 积分"));
  bot::BotConfig config = bot::BotConfig::Real(Base(), "http://127.0.0.1:1");
  int pausedFor = 0;
  std::vector<std::string> duringPause;
  std::size_t requestsAtPause = 0;
  config.pause = [&](int ms) {
    pausedFor = ms;
    requestsAtPause = Forum().Requests().size();
    for (controls::Name l : {kNameLabel, kMoneyLabel, kPointsLabel, kNextLevelLabel})
      duringPause.push_back(w.CaptionUtf8(l));
  };
  bot::Bot(w, config).RefreshAccountPanel();
  EXPECT_EQ(pausedFor, 1000);
  EXPECT_EQ(requestsAtPause, 1u);  // the answer had arrived before the pause
  EXPECT_EQ(duringPause, (std::vector<std::string>{"昵称：", "金钱：", "积分：", "升级还需：0 积分"}));
  EXPECT_EQ(w.CaptionUtf8(kNameLabel), "账号：" + user);
  EXPECT_EQ(w.CaptionUtf8(kMoneyLabel), "金钱：1234");
  EXPECT_EQ(w.CaptionUtf8(kPointsLabel), "积分：567");
  EXPECT_EQ(w.CaptionUtf8(kNextLevelLabel), "升级还需：56 积分");
  EXPECT_EQ(w.CaptionUtf8(kLevelLabel), "等级：Lv.3");
}

TEST_F(AccountPanel, WithoutAnAnswerShowsTheBarePrefixes) {
  for (const std::string& base : {Base(), std::string("http://127.0.0.1:1")}) {  // signed out; unreachable
    SCOPED_TRACE(base);
    bot::BotConfig config = bot::BotConfig::Real(base, "http://127.0.0.1:1");
    config.pause = [](int) {};
    bot::Bot(w, config).RefreshAccountPanel();
    EXPECT_EQ(w.CaptionUtf8(kNameLabel), "账号：");
    EXPECT_EQ(w.CaptionUtf8(kMoneyLabel), "金钱：");
    EXPECT_EQ(w.CaptionUtf8(kPointsLabel), "积分：");
    EXPECT_EQ(w.CaptionUtf8(kNextLevelLabel), "升级还需： 积分");
    EXPECT_EQ(w.CaptionUtf8(kLevelLabel), "等级：");
  }
}

// A slow or hanging forum, and a user who pauses.

TEST_F(BotTest, PauseWhileTheThreadPageWaitsSendsNothingMore) {
  fallback = "回复发布成功";
  duringFetch = [this] { b->PauseBot(); };
  Start();
  w->Advance(20000);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(draws, 0);
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(State().totalCount.load(), 0);
  EXPECT_EQ(w->Log().size(), 1u);  // the task application of the first cycle, nothing else
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：已暂停");
  w->Advance(200000);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(refreshes, 1);  // the panel at start, none since
}

TEST_F(BotTest, PauseDuringThePostDrawsNothing) {
  fallback = "回复发布成功";
  duringPost = [this] { b->PauseBot(); };
  Start();
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(draws, 0);
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(Statuses().back(), "回帖成功");  // the answer on the wire is still logged
}

TEST_F(BotTest, PauseWhileTheRecommendationsPageWaitsSendsNoRecommendation) {
  fallback = "回复发布成功";
  w->Check(kSignInCheck, false);
  duringFetch = [this] {
    if (fetched.size() == 2) b->PauseBot();  // the page read of the recommendation, after the reply's
  };
  Start();
  w->Advance(20000);
  EXPECT_EQ(fetched.size(), 2u);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(Statuses(), std::vector<std::string>{"回帖成功"});  // the reply went out; no 支持 did
  EXPECT_EQ(State().totalCount.load(), 1);
}

TEST_F(BotTest, AccountPanelWorkerStartedBeforeAPauseAsksNothing) {
  w->autoRunWorkers = false;
  Make();
  b->StartBot();
  b->PauseBot();
  w->RunWorkers();
  EXPECT_EQ(refreshes, 0);
}

namespace {

// A cycle whose thread page (or whose post) hangs for 20 s at a 3 s interval.
class HungCycle : public BotTest, public ::testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(HungCycle, IsReplacedAndItsLateAnswerCountsForNothing) {
  const bool hangsInThePost = GetParam();
  w->Set(kReplyIntervalBox, "3");
  w->Check(kSignInCheck, false);
  fallback = "回复发布成功";
  int64_t answeredAt = -1;
  auto hang = [this, &answeredAt] {
    if (answeredAt >= 0) return;
    answeredAt = 0;
    w->Advance(20000);
    answeredAt = w->Now();
  };
  (hangsInThePost ? duringPost : duringFetch) = hang;
  Start();
  w->Advance(3000);
  ASSERT_EQ(answeredAt, 23000);
  const std::size_t postsByOthers = posted.size() - (hangsInThePost ? 1 : 0);
  EXPECT_GE(postsByOthers, 3u);  // the guard kept the bot going
  EXPECT_EQ(State().totalCount.load(), static_cast<int>(postsByOthers));
  EXPECT_EQ(recommended.size(), postsByOthers);
  EXPECT_EQ(Statuses().back(), "超时已放弃");
  EXPECT_EQ(ReplyRows(), static_cast<int>(postsByOthers) + 1);
  for (std::size_t i = 1; i < posted.size(); ++i) EXPECT_GE(posted[i].at - posted[i - 1].at, 3000) << i;
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 3000);  // the late cycle left the timers to the bot
}

INSTANTIATE_TEST_SUITE_P(Where, HungCycle, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "HangsInThePost" : "HangsOnThePage");
});

TEST_F(BotTest, ThreadTakenByACycleInFlightIsNotRepliedTwice) {
  w->Check(kNoRepeatCheck, true);
  w->Check(kRecommendCheck, false);
  w->SetRaw(kThreadListBox, kThreadA);
  fallback = "回复发布成功";
  w->runWorkersAtOnce = true;
  duringPost = [this] {
    if (posted.size() == 1) b->OnReplyTick();  // a second cycle while the first one's post is on the wire
  };
  Start();
  w->Advance(20000);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(posted.size(), 1u);
  w->Advance(40000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：帖子已全部回复,已暂停");
}

TEST_F(BotTest, RestComesAtTheNthSuccessWhenAnotherSuccessCountsOnBeforeTheTest) {
  w->Set(kRestAfterBox, "1");
  answers = {"回复发布成功 本主题已关闭", "回复发布成功"};  // the first answer's retry succeeds too
  fallback = "回复发布成功";
  w->runWorkersAtOnce = true;
  Start();
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_EQ(w->TimerPeriod(kRestTimer), 120000);
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 0);
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：休息中");
}

namespace {

enum class Doing { Waiting, Posting, Resting };

class PausedLabels : public BotTest, public ::testing::WithParamInterface<Doing> {};

}  // namespace

TEST_P(PausedLabels, SayPausedWhateverTheBotWasDoing) {
  fallback = "回复发布成功";
  w->Set(kRestAfterBox, "1");
  switch (GetParam()) {
    case Doing::Waiting:
      Start();
      w->Advance(5000);
      b->PauseBot();
      break;
    case Doing::Posting:
      duringPost = [this] { b->PauseBot(); };
      Start();
      w->Advance(20000);
      break;
    case Doing::Resting:
      Start();
      w->Advance(20000);
      ASSERT_GT(w->TimerPeriod(kRestTimer), 0);
      b->PauseBot();
      break;
  }
  b->OnGuardTick();  // a guard tick queued before the pause restarts nothing
  w->Advance(400000);
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：已暂停");
  EXPECT_EQ(w->CaptionUtf8(kWindow), "Vantrel - 已暂停");
  for (controls::Name t : {kReplyTimer, kCountdownTimer, kGuardTimer, kRestTimer, kAccountTimer})
    EXPECT_EQ(w->TimerPeriod(t), 0) << t;
  EXPECT_LE(posted.size(), 1u);
}

std::string DoingName(const ::testing::TestParamInfo<Doing>& info) {
  static const char* const kNames[] = {"Waiting", "Posting", "Resting"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(States, PausedLabels, ::testing::Values(Doing::Waiting, Doing::Posting, Doing::Resting),
                         DoingName);

namespace {

struct PageCase {
  const char* name;
  bool pageRead;
  const char* formhash;
  const char* posttime;
  const char* status;  // "" = posted
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ThreadPage : public BotTest, public ::testing::WithParamInterface<PageCase> {};

const PageCase kPageCases[] = {
    {"Unread", false, "", "", "读取帖子页面失败"},
    {"NoFormHash", true, "", "1734350000", "帖子页面无回复表单"},
    {"MangledFormHash", true, "<b>0a1b</b>", "1734350000", "帖子页面无回复表单"},
    {"NoPostTimeClosedThread", true, "0a1b2c3d", "", ""},
};

}  // namespace

TEST_P(ThreadPage, WithoutAFormNothingIsPosted) {
  const PageCase& c = GetParam();
  page.pageRead = c.pageRead;
  page.formhash = c.formhash;
  page.posttime = c.posttime;
  w->Check(kSignInCheck, false);
  fallback = "本主题已关闭";
  Start();
  w->Advance(20000);
  if (std::string(c.status).empty()) {
    EXPECT_EQ(posted.size(), 1u + bot::Bot::kMaxRetryChain);  // the forum's refusal, retried as ever
    return;
  }
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(Statuses(), std::vector<std::string>{c.status});
  EXPECT_EQ(w->Log()[0][2], fetched[0]);
  EXPECT_EQ(State().errorCount.load(), 1);
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), 20000);  // the next cycle after the interval
}

INSTANTIATE_TEST_SUITE_P(Pages, ThreadPage, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(BotTest, IntervalsBeyondATimersReachWaitAsLongAsATimerCan) {
  w->Set(kReplyIntervalBox, "3000000");
  w->Set(kAccountIntervalBox, "99999999999");
  Start();
  EXPECT_EQ(w->TimerPeriod(kReplyTimer), INT_MAX);
  EXPECT_EQ(w->TimerPeriod(kAccountTimer), INT_MAX);
  EXPECT_EQ(w->TimerPeriod(kCountdownTimer), 1000);
}

TEST_F(BotTest, ACycleWritesIntoItsOwnRowOrNowhere) {
  fallback = "回复发布成功";
  w->Check(kSignInCheck, false);
  Start();
  w->Advance(20000);  // row 1
  duringRecommendation = [this] {
    w->DeleteLogRow(0);  // the user deletes the older row while the newer one waits for its status
  };
  Make();
  b->StartBot();
  w->Advance(20000);
  ASSERT_EQ(w->Log().size(), 1u);
  EXPECT_EQ(Statuses(), std::vector<std::string>{"回帖+支持成功"});

  duringRecommendation = [this] { w->ClearLog(); };
  Make();
  b->StartBot();
  w->Advance(20000);
  EXPECT_TRUE(w->Log().empty());  // cleared while the cycle ran: its status went nowhere
}

TEST_F(BotTest, AccountLabelsShowASaneLengthOfWhatThePageHolds) {
  std::string longName;
  for (int i = 0; i < 30; ++i) longName += "名";
  config.readAccountPanel = [&](std::string_view) {
    forum::AccountPanel panel;
    panel.name = G(longName);
    panel.money = std::string(5000, '9');
    panel.level = G("<img src=file:///etc/passwd>");
    return panel;
  };
  Make();
  b->RefreshAccountPanel();
  std::string kept;
  for (int i = 0; i < 24; ++i) kept += "名";  // 48 bytes in code page 936
  EXPECT_EQ(w->CaptionUtf8(kNameLabel), "账号：" + kept);
  EXPECT_EQ(w->CaptionUtf8(kMoneyLabel), "金钱：" + std::string(bot::Bot::kMaxPanelValue, '9'));
  EXPECT_EQ(w->CaptionUtf8(kLevelLabel), "等级：<img src=file:///etc/passwd>");  // as text; the window never renders it
}

TEST_F(BotTest, AnOldRunsNotSignedInAnswerDoesNotPauseTheNewRun) {
  fallback = "回复发布成功";
  answers = {"您尚未登录或完善用户资料"};
  duringPost = [this] {
    if (posted.size() != 1) return;
    b->PauseBot();
    b->StartBot();  // the user starts again while the old run's post is on the wire
  };
  Start();
  w->Advance(20000);
  EXPECT_FALSE(w->IsEnabled(kStartButton));  // still running
  EXPECT_TRUE(w->Messages().empty());
  EXPECT_EQ(Statuses().back(), "您尚未登录或完善用户资料");
  EXPECT_EQ(State().errorCount.load(), 0);  // the new run's counts are its own
  w->Advance(20000);
  EXPECT_EQ(posted.size(), 2u);
}

namespace {

// "暂停" pressed just after a cycle checked that the bot runs and began a
// step of window writes: its first write has happened, the rest follow.
struct PauseMoment {
  const char* name;
  controls::Name control;  // the first write of the step
  const char* caption;     // its caption, or "" for a timer stopped
};

void PrintTo(const PauseMoment& m, std::ostream* os) { *os << m.name; }

class PauseBetweenCheckAndWrite : public BotTest, public ::testing::WithParamInterface<PauseMoment> {};

const PauseMoment kPauseMoments[] = {
    {"CycleStart", kCountdownTimer, ""},
    {"ReArm", kWindow, "Vantrel maker.example- 启动中"},
};

}  // namespace

TEST_P(PauseBetweenCheckAndWrite, LeavesTheBotPaused) {
  const PauseMoment& m = GetParam();
  fallback = "回复发布成功";
  bool paused = false;
  Start();
  w->onWrite = [&](std::string_view control) {
    if (paused || control != m.control) return;
    const bool moment = *m.caption == '\0' ? w->TimerPeriod(control) == 0 : w->CaptionUtf8(control) == m.caption;
    if (!moment) return;
    paused = true;
    b->PauseBot();
  };
  w->Advance(20000);
  ASSERT_TRUE(paused);
  for (controls::Name t : {kReplyTimer, kCountdownTimer, kGuardTimer, kAccountTimer})
    EXPECT_EQ(w->TimerPeriod(t), 0) << t;
  EXPECT_EQ(w->CaptionUtf8(kWaitLabel), "等待时间：已暂停");
  EXPECT_EQ(w->CaptionUtf8(kWindow), "Vantrel - 已暂停");
  const std::size_t posts = posted.size();
  w->Advance(200000);
  EXPECT_EQ(posted.size(), posts);
}

INSTANTIATE_TEST_SUITE_P(Moments, PauseBetweenCheckAndWrite, ::testing::ValuesIn(kPauseMoments),
                         [](const ::testing::TestParamInfo<PauseMoment>& info) {
                           return std::string(info.param.name);
                         });
