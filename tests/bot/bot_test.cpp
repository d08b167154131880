// The bot on a virtual clock, reporting to a recording observer. Forum
// answers are scripted where the classification is under test, and come from
// the practice forum where the account panel is.
#include "bot/bot.h"
#include "bot_harness.h"
#include "forum/operations.h"
#include "forum_fixture.h"
#include "net/code_pages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel;
using bot::BotTimer;
using bot::Notice;
using bot::RowOutcome;
using bot::RunCaption;
using bot::Wait;
using bot::WaitStatus;
using vantrel::testing::Harness;
using vantrel::testing::Recorder;

namespace {

const char kThreadA[] = "http://forum.example/forum.php?mod=viewthread&tid=2295529&extra=page%3D201";
const char kThreadB[] = "http://forum.example/forum.php?mod=viewthread&tid=2295530&extra=page%3D201";
const char kTaskAddress[] = "http://forum.example/home.php?mod=task&item=new";

Wait Countdown(int seconds) { return {WaitStatus::kCountdown, seconds}; }
Wait Status(WaitStatus s) { return {s, 0}; }

struct Posted {
  std::string thread, text;
  int64_t at;
};

forum::ReplyForm WellFormedPage() {
  forum::ReplyForm form;
  form.tid = "2295529";
  form.posttime = "1734350000";
  form.formhash = "0a1b2c3d";
  form.fid = "2";
  return form;
}

std::shared_ptr<const std::string> Text(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

class BotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.threads = Text(std::string(kThreadA) + "\r\n" + kThreadB);
    settings.replyTexts = Text("这是一条回复内容\r\n第二条回复内容");
    config = bot::BotConfig::Real("http://forum.example");  // the forum of the threads
    config.clock = h.clock;
    config.readReplyForm = [this](std::string_view thread) -> forum::Result<forum::ReplyForm> {
      fetched.emplace_back(thread);
      forum::ReplyForm form = page;
      form.thread = std::string(thread);
      if (duringFetch) duringFetch();
      if (noPage) return *noPage;
      return form;
    };
    config.submitReply = [this](std::string_view, const forum::ReplyForm& form,
                                std::string_view text) -> forum::Result<forum::ReplyOutcome> {
      posted.push_back({form.thread, std::string(text), h.Now()});
      if (duringPost) duringPost();
      std::string answer = answers.empty() ? fallback : answers.front();
      if (!answers.empty()) answers.pop_front();
      if (answer.empty()) {
        forum::Why empty{forum::Why::Kind::kFailed, "an empty answer (HTTP 200)"};
        empty.afterSending = true;  // as an empty answer to a reply that went out
        return empty;
      }
      return forum::ClassifyReplyAnswer(net::Utf8ToCp936(answer), true);
    };
    config.sendRecommendation = [this](std::string_view, const forum::ReplyForm& threadPage) {
      recommended.push_back(threadPage.thread);
      if (duringRecommendation) duringRecommendation();
      forum::Recommendation counted;
      counted.outcome = forum::Recommendation::Outcome::kAnswered;
      counted.verdict = forum::Recommendation::Verdict::kCounted;
      return counted;
    };
    config.applySignInTask = [this](std::string_view, int) {
      ++applies;
      return taskAnswer;
    };
    config.drawSignInReward = [this](std::string_view, int) {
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
    b = std::make_unique<bot::Bot>(v, config);
    b->Publish(settings);
  }
  void Start() {
    if (!b) Make();
    b->StartBot();
    h.RunWorkers();
  }
  // What the user changes in the window, published to the bot.
  void Change(const std::function<void(bot::Settings&)>& edit) {
    edit(settings);
    if (b) b->Publish(settings);
  }
  void Threads(std::string list) {
    Change([&](bot::Settings& s) { s.threads = Text(std::move(list)); });
  }
  void Texts(std::string texts) {
    Change([&](bot::Settings& s) { s.replyTexts = Text(std::move(texts)); });
  }
  int Period(BotTimer t) const { return b->Period(t); }
  const bot::BotState& State() const { return b->state(); }
  std::vector<RowOutcome> Outcomes() const { return v.Outcomes(); }
  std::vector<RowOutcome> ReplyOutcomes() const {
    std::vector<RowOutcome> out;
    for (const auto& row : v.rows)
      if (row.address == kThreadA || row.address == kThreadB) out.push_back(row.outcome);
    return out;
  }
  int ReplyRows() const { return static_cast<int>(ReplyOutcomes().size()); }

  Harness h;
  Recorder v;
  bot::Settings settings;
  bot::BotConfig config;
  std::unique_ptr<bot::Bot> b;  // last: it goes before what it uses
  std::deque<std::string> answers;
  std::string fallback;
  std::function<void()> duringPost;
  std::function<void()> duringFetch;  // the thread page of a reply, or of a recommendation
  std::function<void()> duringRecommendation;
  forum::ReplyForm page = WellFormedPage();  // what every thread page gives
  std::optional<forum::Why> noPage;          // set: no thread page comes, for this reason
  std::vector<std::string> fetched;
  std::vector<Posted> posted;
  std::vector<std::string> recommended;
  // The forum refuses the application unless a test says otherwise.
  forum::Result<forum::TaskResult> taskAnswer =
      forum::TaskResult{forum::TaskResult::Outcome::kRefused, "本期您已申请过此任务，请下期再来"};
  int applies = 0, draws = 0, refreshes = 0;
};

struct AnswerCase {
  const char* name;
  const char* answer;
  std::vector<RowOutcome> outcomes;  // reply rows, in order
  int successes, errors, posts;      // posts include immediate retries
  bool paused;
};

const AnswerCase kAnswerCases[] = {
    {"success",
     "<root>非常感谢，回复发布成功，现在将转入主题页</root>",
     {RowOutcome::kRepliedAndRecommended},
     1,
     0,
     1,
     false},
    {"unknown error", "无知错误", {RowOutcome::kUnknownError}, 0, 1, 1, false},
    // The retries' answers are empty: each a row of its own, neither success nor error.
    {"too short, retried",
     "您的帖子小于 10 个字符的限制",
     {RowOutcome::kTooShort, RowOutcome::kMaybeSent},
     0,
     1,
     2,
     false},
    {"too soon, any interval", "抱歉，您两次发表间隔少于 15 秒，请稍候再发表", {RowOutcome::kTooSoon}, 0, 1, 1, false},
    {"closed, retried", "本主题已关闭", {RowOutcome::kClosed, RowOutcome::kMaybeSent}, 0, 1, 2, false},
    {"several phrases",
     "回复发布成功 无知错误 本主题已关闭",
     {RowOutcome::kRepliedAndRecommended, RowOutcome::kUnknownError, RowOutcome::kClosed, RowOutcome::kMaybeSent},
     1,
     2,
     2,
     false},
    {"not signed in ends the tests",
     "您尚未登录或完善用户资料 本主题已关闭",
     {RowOutcome::kNotSignedIn},
     0,
     1,
     1,
     true},
    {"empty answer", "", {RowOutcome::kMaybeSent}, 0, 0, 1, false},
    {"matching nothing is an error in the forum's words",
     "<html>something else</html>",
     {RowOutcome::kForumRefused},
     0,
     1,
     1,
     false},
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class AnswerClassification : public BotTest, public ::testing::WithParamInterface<AnswerCase> {};

}  // namespace

TEST_P(AnswerClassification, CountsLogsAndReArmsByThePhrasesFound) {
  const AnswerCase& c = GetParam();
  answers = {c.answer};
  Start();
  h.Advance(20000);
  EXPECT_EQ(ReplyOutcomes(), c.outcomes);
  EXPECT_EQ(State().totalCount.load(), c.successes);
  EXPECT_EQ(State().errorCount.load(), c.errors);
  EXPECT_EQ(static_cast<int>(posted.size()), c.posts);
  EXPECT_EQ(static_cast<int>(recommended.size()), c.successes);
  EXPECT_EQ(v.running, !c.paused);
  EXPECT_EQ(v.unflushed, 0);  // every event went out with the end of its step
  if (c.successes > 0) {
    EXPECT_EQ(v.shownTotal, 1);
    EXPECT_EQ(v.shownCurrent, 1);
  }
  if (c.errors > 0) {
    EXPECT_EQ(v.shownErrors, c.errors);
  }
  if (c.paused) {
    EXPECT_EQ(Period(BotTimer::kReply), 0);
    EXPECT_EQ(v.wait, Countdown(0));
    EXPECT_EQ(v.messages, std::vector<Notice>{Notice::kNotSignedIn});
    // The same words by the tray icon, for a user whose window is in the tray.
    EXPECT_EQ(v.notices, std::vector<Notice>{Notice::kNotSignedIn});
  } else {
    EXPECT_EQ(Period(BotTimer::kReply), 20000);  // re-armed, whatever the answer held
    EXPECT_EQ(Period(BotTimer::kCountdown), 1000);
    EXPECT_EQ(Period(BotTimer::kGuard), 0);
    EXPECT_EQ(v.caption, RunCaption::kCycleDone);
    EXPECT_TRUE(v.messages.empty());
    EXPECT_TRUE(v.notices.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerClassification, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST_F(BotTest, SuccessRowShowsAddressTextAndOutcomeWrittenAfterTheRecommendation) {
  Texts("只有这一条回复内容");
  std::optional<RowOutcome> outcomeDuringRecommendation;
  duringRecommendation = [&] { outcomeDuringRecommendation = v.rows.back().outcome; };
  fallback = "回复发布成功";
  Start();
  h.Advance(20000);
  ASSERT_EQ(ReplyRows(), 1);
  const Recorder::Row& row = v.rows.back();
  EXPECT_EQ(row.address, posted[0].thread);
  EXPECT_EQ(row.text, "只有这一条回复内容");
  EXPECT_EQ(row.outcome, RowOutcome::kRepliedAndRecommended);
  EXPECT_EQ(outcomeDuringRecommendation, RowOutcome::kPending);
  EXPECT_EQ(recommended, std::vector<std::string>{posted[0].thread});

  Change([](bot::Settings& s) { s.recommend = false; });
  h.Advance(20000);
  EXPECT_EQ(Outcomes().back(), RowOutcome::kReplied);
  EXPECT_EQ(recommended.size(), 1u);
}

TEST_F(BotTest, CountdownAndFirstCycleOneIntervalAfterStart) {
  Start();
  EXPECT_TRUE(v.running);
  EXPECT_EQ(Period(BotTimer::kAccount), 60000);
  EXPECT_EQ(refreshes, 1);  // the panel right away
  h.Advance(3000);
  EXPECT_EQ(v.wait, Countdown(17));
  EXPECT_TRUE(posted.empty());
  h.Advance(17000);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].at, 20000);
  h.Advance(60000);
  EXPECT_EQ(refreshes, 2);
}

TEST_F(BotTest, NoIntervalStopsTheReplyTimerWhileTheCountdownRunsOn) {
  Change([](bot::Settings& s) { s.intervalSeconds = 0; });
  Start();
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  h.Advance(3000);
  EXPECT_EQ(v.wait, Countdown(-3));
  h.Advance(100000);
  EXPECT_TRUE(posted.empty());
}

TEST_F(BotTest, IntervalEmptiedWhileWaitingStopsTheReplyTimerAfterTheNextCycle) {
  Start();
  Change([](bot::Settings& s) { s.intervalSeconds = 0; });
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  h.Advance(100000);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(BotTest, SlowCycleGuardRestartsTheReplyTimerAtSixSeconds) {
  std::optional<RunCaption> captionAtGuard;
  int replyPeriodAtGuard = -1;
  duringPost = [&] {
    if (posted.size() != 1) return;
    h.Advance(8000);  // the forum takes 8 seconds
    captionAtGuard = v.caption;
    replyPeriodAtGuard = Period(BotTimer::kReply);
  };
  fallback = "回复发布成功";
  Start();
  h.Advance(20000);
  EXPECT_EQ(captionAtGuard, RunCaption::kGoingOn);
  EXPECT_EQ(replyPeriodAtGuard, 20000);
  EXPECT_EQ(Period(BotTimer::kGuard), 0);  // the slow cycle's re-arm ended the guard
  h.Advance(40000);
  ASSERT_GE(posted.size(), 2u);
  EXPECT_EQ(posted[0].at, 20000);
  EXPECT_EQ(posted[1].at, 20000 + 6000 + 20000);  // one interval after the guard, not after the cycle
}

namespace {

struct RestCase {
  int setting;
  int restAfter;  // 0: never
};

void PrintTo(const RestCase& c, std::ostream* os) { *os << c.setting; }

class RestSetting : public BotTest, public ::testing::WithParamInterface<RestCase> {};

}  // namespace

TEST_P(RestSetting, RestBeginsOnlyWhenTheCountReachesTheSetting) {
  const RestCase& c = GetParam();
  fallback = "回复发布成功";
  Change([&](bot::Settings& s) {
    s.restAfter = c.setting;
    s.restSeconds = 50;
  });
  Start();
  int restedAt = 0;
  for (int i = 1; i <= 6 && restedAt == 0; ++i) {
    h.Advance(20000);
    if (Period(BotTimer::kRest) > 0) restedAt = i;
  }
  EXPECT_EQ(restedAt, c.restAfter);
  if (c.restAfter == 0) return;
  EXPECT_EQ(Period(BotTimer::kRest), 50000);
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  EXPECT_EQ(Period(BotTimer::kAccount), 0);
  EXPECT_EQ(v.wait, Status(WaitStatus::kResting));
  EXPECT_EQ(v.caption, RunCaption::kResting);
  EXPECT_EQ(State().currentCount.load(), 0);
  EXPECT_EQ(State().totalCount.load(), 3);
  const std::size_t before = posted.size();
  h.Advance(50000);  // the rest ends: the reply timer runs again, nothing else
  EXPECT_EQ(Period(BotTimer::kRest), 0);
  EXPECT_EQ(Period(BotTimer::kReply), 20000);
  EXPECT_EQ(Period(BotTimer::kCountdown), 0);
  EXPECT_EQ(Period(BotTimer::kAccount), 0);
  EXPECT_EQ(v.caption, RunCaption::kGoingOn);
  h.Advance(20000);
  EXPECT_EQ(posted.size(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, RestSetting,
                         ::testing::Values(RestCase{3, 3}, RestCase{0, 0}, RestCase{-3, 0}, RestCase{7, 0}));

TEST_F(BotTest, RestSettingLoweredBelowTheCountWaitsForTheNextStart) {
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 4; ++i) h.Advance(20000);
  Change([](bot::Settings& s) { s.restAfter = 2; });
  for (int i = 0; i < 10; ++i) h.Advance(20000);
  EXPECT_EQ(Period(BotTimer::kRest), 0);
  b->PauseBot();
  b->StartBot();
  h.Advance(40000);
  EXPECT_EQ(Period(BotTimer::kRest), 120000);
}

TEST_F(BotTest, StartAfterPauseResetsCountsButKeepsLabels) {
  fallback = "回复发布成功";
  Start();
  h.Advance(40000);
  EXPECT_EQ(v.shownTotal, 2);
  b->PauseBot();
  EXPECT_FALSE(v.running);
  for (BotTimer t : {BotTimer::kReply, BotTimer::kCountdown, BotTimer::kAccount, BotTimer::kGuard})
    EXPECT_EQ(Period(t), 0);
  b->StartBot();
  EXPECT_EQ(State().totalCount.load(), 0);
  EXPECT_EQ(v.shownTotal, 2);  // no count event at start
  EXPECT_EQ(v.shownCurrent, 2);
  h.Advance(20000);
  EXPECT_EQ(v.shownTotal, 1);
}

TEST_F(BotTest, StartWhileRunningChangesNothing) {
  fallback = "回复发布成功";
  Start();
  h.Advance(40000);
  b->StartBot();  // a second click before the window has turned 启动 off
  EXPECT_EQ(State().totalCount.load(), 2);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(BotTest, PauseStopsAllTraffic) {
  // A cycle under way finishes its request and logs it, but does not re-arm or recommend.
  fallback = "回复发布成功";
  duringPost = [this] {
    if (posted.size() == 1) b->PauseBot();
  };
  Start();
  h.Advance(20000);
  EXPECT_EQ(ReplyRows(), 1);
  EXPECT_EQ(Outcomes().back(), RowOutcome::kReplied);
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  EXPECT_EQ(Period(BotTimer::kCountdown), 0);
  h.Advance(200000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(v.notices.empty());  // the user's own pause needs no notice
}

TEST_F(BotTest, RetryStartedBeforeAPauseDoesNotPost) {
  fallback = "本主题已关闭";
  Start();
  h.autoRunWorkers = false;
  h.Advance(20000);
  h.RunOneWorker();  // the tick's cycle: it posts and queues its retry
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(h.WorkersQueued(), 1u);
  b->PauseBot();
  h.RunWorkers();
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  EXPECT_EQ(Period(BotTimer::kGuard), 0);
}

TEST_F(BotTest, RestEndingAfterAPauseLeavesTheBotPaused) {
  fallback = "回复发布成功";
  Change([](bot::Settings& s) { s.restAfter = 1; });
  Start();
  h.Advance(20000);
  ASSERT_EQ(Period(BotTimer::kRest), 120000);
  b->PauseBot();
  const auto caption = v.caption;
  h.Advance(400000);
  EXPECT_EQ(Period(BotTimer::kRest), 0);
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(v.caption, caption);
}

TEST_F(BotTest, ImmediateRetriesAreBounded) {
  fallback = "您的帖子小于 10 个字符的限制";
  Start();
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 1u + bot::Bot::kMaxRetryChain);
  for (const auto& p : posted) EXPECT_EQ(p.at, 20000);
  EXPECT_EQ(Period(BotTimer::kReply), 20000);  // then the chain waits for the interval
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 2u * (1 + bot::Bot::kMaxRetryChain));
}

TEST_F(BotTest, ApplicationComesFirstAndOnlyOncePerProgramRun) {
  fallback = "";  // the reply fails
  Start();
  h.autoRunWorkers = false;
  h.Advance(20000);
  b->OnTick(BotTimer::kReply);  // a second cycle overlapping the first
  h.RunWorkers();
  EXPECT_EQ(applies, 1);
  ASSERT_FALSE(v.rows.empty());
  EXPECT_EQ(v.rows[0].address, kTaskAddress);
  EXPECT_EQ(v.rows[0].outcome, RowOutcome::kTaskNotApplied);
  h.autoRunWorkers = true;
  b->PauseBot();
  b->StartBot();
  h.Advance(60000);
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kApplied);
}

TEST_F(BotTest, AnApplicationWithoutAnAnswerIsMadeAgainOnceTheForumAnswers) {
  taskAnswer = forum::Why{forum::Why::Kind::kUnreachable, "Couldn't connect to server"};
  fallback = "回复发布成功";
  Start();
  h.Advance(20000);
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kNotApplied);  // nothing used up, no row
  for (const auto& row : v.rows) EXPECT_NE(row.address, kTaskAddress);
  taskAnswer = forum::TaskResult{forum::TaskResult::Outcome::kDone, ""};
  h.Advance(20000);
  EXPECT_EQ(applies, 2);
  ASSERT_FALSE(v.rows.empty());
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kApplied);
  h.Advance(20000);
  EXPECT_EQ(applies, 2);
}

TEST_F(BotTest, FiveFailedDrawsAndNoSixth) {
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 8; ++i) h.Advance(20000);
  EXPECT_EQ(State().totalCount.load(), 8);
  EXPECT_EQ(draws, 5);
}

TEST_F(BotTest, SignInOffSkipsBothSteps) {
  Change([](bot::Settings& s) { s.signIn = false; });
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 3; ++i) h.Advance(20000);
  EXPECT_EQ(applies, 0);
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(ReplyRows(), 3);
}

TEST_F(BotTest, NoRepeatPausesWhenEveryThreadHasItsReply) {
  Change([](bot::Settings& s) { s.noRepeat = true; });
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 4; ++i) h.Advance(20000);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[0].thread, posted[1].thread);
  EXPECT_FALSE(v.running);
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  EXPECT_EQ(v.wait, Status(WaitStatus::kAllReplied));
  EXPECT_EQ(v.notices, std::vector<Notice>{Notice::kAllReplied});
  EXPECT_EQ(v.unflushed, 0);
  // The replies are kept: a new start finds every thread answered, and posts nothing.
  b->StartBot();
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_FALSE(v.running);
  // Once the record is forgotten, a new round begins.
  EXPECT_EQ(b->record().Forget(), "");
  b->StartBot();
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 3u);
}

TEST_F(BotTest, TextsInListOrderWhenNotRandom) {
  Change([](bot::Settings& s) { s.randomText = false; });
  Texts("第一条回复内容\r\n第二条回复内容\r\n第三条回复内容");
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 4; ++i) h.Advance(20000);
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].text, "第一条回复内容");
  EXPECT_EQ(posted[1].text, "第二条回复内容");
  EXPECT_EQ(posted[2].text, "第三条回复内容");
  EXPECT_EQ(posted[3].text, "第一条回复内容");
}

TEST_F(BotTest, RandomPicksUseEveryLineAndTheLinesAsTheyStand) {
  Texts(" 带空格的回复内容 ");
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 40; ++i) h.Advance(20000);
  int a = 0;
  for (const auto& p : posted) {
    a += p.thread == kThreadA;
    EXPECT_EQ(p.text, " 带空格的回复内容 ");
  }
  EXPECT_GT(a, 0);
  EXPECT_LT(a, 40);
}

// The bot keeps where each line of the list starts; a list published while it
// runs is the one the next picks come from, and a line added or taken away
// counts at once.
TEST_F(BotTest, PicksComeFromTheListPublishedLast) {
  Start();
  for (int i = 0; i < 10; ++i) h.Advance(20000);
  Threads(kThreadB);
  const std::size_t before = posted.size();
  for (int i = 0; i < 10; ++i) h.Advance(20000);
  ASSERT_GT(posted.size(), before);
  for (std::size_t i = before; i < posted.size(); ++i) EXPECT_EQ(posted[i].thread, kThreadB);
  Threads(std::string(kThreadB) + "\r\n" + kThreadA);
  const std::size_t both = posted.size();
  for (int i = 0; i < 40; ++i) h.Advance(20000);
  int a = 0;
  for (std::size_t i = both; i < posted.size(); ++i) a += posted[i].thread == kThreadA;
  EXPECT_GT(a, 0);
  EXPECT_LT(a, static_cast<int>(posted.size() - both));
}

TEST_F(BotTest, EmptyListsReArmWithoutPostingAndSayWhy) {
  Threads("");
  Start();
  h.Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(v.wait, Status(WaitStatus::kNoThreads));
  EXPECT_EQ(Period(BotTimer::kReply), 20000);
  Threads(kThreadA);
  Texts("");
  h.Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(v.wait, Status(WaitStatus::kNoTexts));
  Texts("一条足够长的回复内容");
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(BotTest, DrawnRewardIsLoggedBeforeItsReplyAndEndsTheDraws) {
  config.drawSignInReward = [this](std::string_view, int) {
    ++draws;
    return forum::TaskResult{forum::TaskResult::Outcome::kDone, ""};
  };
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 3; ++i) h.Advance(20000);
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kDrawn);
  ASSERT_EQ(v.rows.size(), 5u);  // application, draw, three replies
  EXPECT_EQ(v.rows[1].address, kTaskAddress);
  EXPECT_EQ(Outcomes()[1], RowOutcome::kRewardDrawn);
  EXPECT_EQ(Outcomes()[2], RowOutcome::kRepliedAndRecommended);
}

TEST_F(BotTest, ANewBotStartsWithEveryCountAtZeroAndEveryTimerStopped) {
  fallback = "回复发布成功";
  Start();
  for (int i = 0; i < 3; ++i) h.Advance(20000);
  ASSERT_EQ(State().totalCount.load(), 3);
  ASSERT_EQ(State().signInState.load(), bot::SignInState::kApplied);
  const bot::Bot fresh(v, config);
  EXPECT_EQ(fresh.state().totalCount.load(), 0);
  EXPECT_EQ(fresh.state().errorCount.load(), 0);
  EXPECT_EQ(fresh.state().signInState.load(), bot::SignInState::kNotApplied);
  for (int t = 0; t < bot::kBotTimerCount; ++t) EXPECT_EQ(fresh.Period(static_cast<BotTimer>(t)), 0);
  b->ResetSignInTask();
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kNotApplied);
  EXPECT_EQ(State().drawAttempts.load(), 0);
}

TEST_F(BotTest, TimersKeepTheirCountWhenTheSamePeriodIsWrittenAgain) {
  Start();
  h.Advance(19000);
  // The guard tick re-arms the reply timer with the period it has: its count goes on.
  b->OnTick(BotTimer::kGuard);
  h.Advance(1000);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].at, 20000);
}

TEST_F(BotTest, ABotGoneLeavesItsTicksUnfired) {
  Start();
  b.reset();
  h.Advance(100000);  // the reply and countdown ticks it had queued find it gone
  EXPECT_TRUE(posted.empty());
}

namespace {

// The account panel from the practice forum's credit page.
class AccountPanel : public vantrel::testing::ForumTest {
 protected:
  Harness h;
  Recorder v;
};

}  // namespace

TEST_F(AccountPanel, ReportsTheFiveValuesAfterTheOneSecondPause) {
  const std::string user = FreshUser("panel-user");
  SignIn(user);
  bot::BotConfig config = bot::BotConfig::Real(Base());
  config.clock = h.clock;
  int pausedFor = 0;
  std::size_t requestsAtPause = 0;
  int readingsAtPause = 0;
  bool readAtPause = true;
  config.pause = [&](int ms) {
    pausedFor = ms;
    requestsAtPause = Forum().Requests().size();
    readingsAtPause = v.accountReadings;
    readAtPause = v.panel.has_value();
  };
  bot::Bot(v, config).RefreshAccountPanel();
  EXPECT_EQ(pausedFor, 1000);
  EXPECT_EQ(requestsAtPause, 1u);  // the answer had arrived before the pause
  EXPECT_EQ(readingsAtPause, 1);   // money and points blank meanwhile
  EXPECT_FALSE(readAtPause);
  ASSERT_TRUE(v.panel.has_value());
  EXPECT_EQ(v.panel->name, user);
  EXPECT_EQ(v.panel->money, "1234");
  EXPECT_EQ(v.panel->points, "567");
  EXPECT_EQ(v.panel->toNextLevel, "56");
  EXPECT_EQ(v.panel->level, "Lv.3");
}

TEST_F(AccountPanel, WithoutAnAnswerReportsEmptyValues) {
  for (const std::string& base : {Base(), std::string("http://127.0.0.1:1")}) {  // signed out; unreachable
    SCOPED_TRACE(base);
    bot::BotConfig config = bot::BotConfig::Real(base);
    config.clock = h.clock;
    config.pause = [](int) {};
    v.panel.reset();
    bot::Bot(v, config).RefreshAccountPanel();
    ASSERT_TRUE(v.panel.has_value());
    for (const std::string* value :
         {&v.panel->name, &v.panel->money, &v.panel->points, &v.panel->toNextLevel, &v.panel->level})
      EXPECT_EQ(*value, "");
  }
}

// A slow or hanging forum, and a user who pauses.

TEST_F(BotTest, PauseWhileTheThreadPageWaitsSendsNothingMore) {
  fallback = "回复发布成功";
  duringFetch = [this] { b->PauseBot(); };
  Start();
  h.Advance(20000);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(draws, 0);
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(State().totalCount.load(), 0);
  EXPECT_EQ(v.rows.size(), 1u);  // the task application of the first cycle, nothing else
  EXPECT_EQ(v.wait, Status(WaitStatus::kPaused));
  h.Advance(200000);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(refreshes, 1);  // the panel at start, none since
}

TEST_F(BotTest, PauseDuringThePostDrawsNothing) {
  fallback = "回复发布成功";
  duringPost = [this] { b->PauseBot(); };
  Start();
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(draws, 0);
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(Outcomes().back(), RowOutcome::kReplied);  // the answer on the wire is still logged
}

TEST_F(BotTest, PauseWhileTheRecommendationsPageWaitsSendsNoRecommendation) {
  fallback = "回复发布成功";
  Change([](bot::Settings& s) { s.signIn = false; });
  duringFetch = [this] {
    if (fetched.size() == 2) b->PauseBot();  // the page read of the recommendation, after the reply's
  };
  Start();
  h.Advance(20000);
  EXPECT_EQ(fetched.size(), 2u);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(Outcomes(), std::vector<RowOutcome>{RowOutcome::kReplied});  // the reply went out; no 支持 did
  EXPECT_EQ(State().totalCount.load(), 1);
}

TEST_F(BotTest, AccountPanelWorkerStartedBeforeAPauseAsksNothing) {
  h.autoRunWorkers = false;
  Make();
  b->StartBot();
  b->PauseBot();
  h.RunWorkers();
  EXPECT_EQ(refreshes, 0);
}

namespace {

// A cycle whose thread page (or whose post) hangs for 20 s at a 3 s interval.
class HungCycle : public BotTest, public ::testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(HungCycle, IsReplacedAndItsLateAnswerCountsForNothing) {
  const bool hangsInThePost = GetParam();
  Change([](bot::Settings& s) {
    s.intervalSeconds = 3;
    s.signIn = false;
  });
  fallback = "回复发布成功";
  int64_t answeredAt = -1;
  auto hang = [this, &answeredAt] {
    if (answeredAt >= 0) return;
    answeredAt = 0;
    h.Advance(20000);
    answeredAt = h.Now();
  };
  (hangsInThePost ? duringPost : duringFetch) = hang;
  Start();
  h.Advance(3000);
  ASSERT_EQ(answeredAt, 23000);
  const std::size_t postsByOthers = posted.size() - (hangsInThePost ? 1 : 0);
  EXPECT_GE(postsByOthers, 3u);  // the guard kept the bot going
  EXPECT_EQ(State().totalCount.load(), static_cast<int>(postsByOthers));
  EXPECT_EQ(recommended.size(), postsByOthers);
  EXPECT_EQ(Outcomes().back(), RowOutcome::kGivenUp);
  EXPECT_EQ(ReplyRows(), static_cast<int>(postsByOthers) + 1);
  for (std::size_t i = 1; i < posted.size(); ++i) EXPECT_GE(posted[i].at - posted[i - 1].at, 3000) << i;
  EXPECT_EQ(Period(BotTimer::kReply), 3000);  // the late cycle left the timers to the bot
}

INSTANTIATE_TEST_SUITE_P(Where, HungCycle, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return std::string(info.param ? "HangsInThePost" : "HangsOnThePage");
});

TEST_F(BotTest, ThreadTakenByACycleInFlightIsNotRepliedTwice) {
  Change([](bot::Settings& s) {
    s.noRepeat = true;
    s.recommend = false;
  });
  Threads(kThreadA);
  fallback = "回复发布成功";
  h.runWorkersAtOnce = true;
  duringPost = [this] {
    if (posted.size() == 1) b->OnTick(BotTimer::kReply);  // a second cycle while the first one's post is on the wire
  };
  Start();
  h.Advance(20000);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(posted.size(), 1u);
  h.Advance(40000);
  EXPECT_EQ(posted.size(), 1u);
  EXPECT_EQ(v.wait, Status(WaitStatus::kAllReplied));
}

TEST_F(BotTest, RestComesAtTheNthSuccessWhenAnotherSuccessCountsOnBeforeTheTest) {
  Change([](bot::Settings& s) { s.restAfter = 1; });
  answers = {"回复发布成功 本主题已关闭", "回复发布成功"};  // the first answer's retry succeeds too
  fallback = "回复发布成功";
  h.runWorkersAtOnce = true;
  Start();
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_EQ(Period(BotTimer::kRest), 120000);
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  EXPECT_EQ(v.wait, Status(WaitStatus::kResting));
}

namespace {

enum class Doing { Waiting, Posting, Resting };

class Paused : public BotTest, public ::testing::WithParamInterface<Doing> {};

}  // namespace

TEST_P(Paused, SaysPausedWhateverTheBotWasDoing) {
  fallback = "回复发布成功";
  Change([](bot::Settings& s) { s.restAfter = 1; });
  switch (GetParam()) {
    case Doing::Waiting:
      Start();
      h.Advance(5000);
      b->PauseBot();
      break;
    case Doing::Posting:
      duringPost = [this] { b->PauseBot(); };
      Start();
      h.Advance(20000);
      break;
    case Doing::Resting:
      Start();
      h.Advance(20000);
      ASSERT_GT(Period(BotTimer::kRest), 0);
      b->PauseBot();
      break;
  }
  b->OnTick(BotTimer::kGuard);  // a guard tick queued before the pause restarts nothing
  h.Advance(400000);
  EXPECT_EQ(v.wait, Status(WaitStatus::kPaused));
  EXPECT_EQ(v.caption, RunCaption::kPaused);
  EXPECT_FALSE(v.running);
  for (int t = 0; t < bot::kBotTimerCount; ++t) EXPECT_EQ(Period(static_cast<BotTimer>(t)), 0) << t;
  EXPECT_LE(posted.size(), 1u);
}

std::string DoingName(const ::testing::TestParamInfo<Doing>& info) {
  static const char* const kNames[] = {"Waiting", "Posting", "Resting"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(States, Paused, ::testing::Values(Doing::Waiting, Doing::Posting, Doing::Resting), DoingName);

namespace {

struct PageCase {
  const char* name;
  bool pageCame;
  const char* formhash;
  const char* posttime;
  RowOutcome outcome;  // kReplied: posted
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ThreadPage : public BotTest, public ::testing::WithParamInterface<PageCase> {};

const PageCase kPageCases[] = {
    {"Unread", false, "", "", RowOutcome::kNoThreadPage},
    {"NoFormHash", true, "", "1734350000", RowOutcome::kNoReplyForm},
    {"MangledFormHash", true, "<b>0a1b</b>", "1734350000", RowOutcome::kNoReplyForm},
    {"NoPostTime", true, "0a1b2c3d", "", RowOutcome::kNoReplyForm},
    {"PostTimeNotDigits", true, "0a1b2c3d", "1734350000')", RowOutcome::kNoReplyForm},
    {"FormHashNotHex", true, "0a1b2c3z", "1734350000", RowOutcome::kNoReplyForm},
    {"Sendable", true, "0a1b2c3d", "1734350000", RowOutcome::kReplied},
};

}  // namespace

TEST_P(ThreadPage, WithoutAFormNothingIsPosted) {
  const PageCase& c = GetParam();
  if (!c.pageCame) noPage = forum::Why{forum::Why::Kind::kFailed, "broken off"};
  page.formhash = c.formhash;
  page.posttime = c.posttime;
  Change([](bot::Settings& s) { s.signIn = false; });
  fallback = "本主题已关闭";
  Start();
  h.Advance(20000);
  if (c.outcome == RowOutcome::kReplied) {
    // The form went out; the forum's refusal is retried at once with the other thread, and
    // then each closed thread is left alone: no thread is left.
    EXPECT_EQ(posted.size(), 2u);
    EXPECT_NE(posted[0].thread, posted[1].thread);
    EXPECT_EQ(v.wait, Status(WaitStatus::kNoThreadLeft));
    return;
  }
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(Outcomes(), std::vector<RowOutcome>{c.outcome});
  EXPECT_EQ(v.rows[0].address, fetched[0]);
  EXPECT_EQ(State().errorCount.load(), 1);
  EXPECT_EQ(v.shownErrors, 1);
  EXPECT_EQ(Period(BotTimer::kReply), 20000);  // the next cycle after the interval
}

INSTANTIATE_TEST_SUITE_P(Pages, ThreadPage, ::testing::ValuesIn(kPageCases),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST_F(BotTest, IntervalsBeyondATimersReachWaitAsLongAsATimerCan) {
  Change([](bot::Settings& s) {
    s.intervalSeconds = 3000000;
    s.accountIntervalSeconds = INT_MAX;
  });
  Start();
  EXPECT_EQ(Period(BotTimer::kReply), INT_MAX);
  EXPECT_EQ(Period(BotTimer::kAccount), INT_MAX);
  EXPECT_EQ(Period(BotTimer::kCountdown), 1000);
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
  h.Advance(20000);
  EXPECT_TRUE(v.running);
  EXPECT_TRUE(v.messages.empty());
  EXPECT_EQ(Outcomes().back(), RowOutcome::kNotSignedIn);
  EXPECT_EQ(State().errorCount.load(), 0);  // the new run's counts are its own
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 2u);
}

namespace {

// "暂停" pressed on another thread just as a cycle reports the first event of
// a step (the cycle's start, its re-arm): the pause waits for the step and
// comes after it, so the bot ends paused and nothing of the step is left running.
class PauseDuringAStep : public BotTest, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(PauseDuringAStep, LeavesTheBotPaused) {
  const std::string moment = GetParam();
  fallback = "回复发布成功";
  Change([](bot::Settings& s) { s.recommend = false; });
  Start();
  std::thread user;
  v.after = [&](const std::string& event) {
    const bool now = (moment == "start" && event == "wait" && v.wait == Status(WaitStatus::kPosting)) ||
                     (moment == "re-arm" && event == "caption" && v.caption == RunCaption::kCycleDone);
    if (now && !user.joinable()) user = std::thread([this] { b->PauseBot(); });
  };
  h.Advance(20000);
  ASSERT_TRUE(user.joinable());
  user.join();
  v.after = nullptr;
  for (int t = 0; t < bot::kBotTimerCount; ++t) EXPECT_EQ(Period(static_cast<BotTimer>(t)), 0) << t;
  EXPECT_EQ(v.wait, Status(WaitStatus::kPaused));
  EXPECT_EQ(v.caption, RunCaption::kPaused);
  const std::size_t posts = posted.size();
  h.Advance(200000);
  EXPECT_EQ(posted.size(), posts);
}

INSTANTIATE_TEST_SUITE_P(Moments, PauseDuringAStep, ::testing::Values("start", "re-arm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "start" ? std::string("CycleStart") : std::string("ReArm");
                         });

TEST(SteadyClock, RunsTasksInTheOrderTheyFallDueOnItsOwnThread) {
  bot::SteadyClock clock(50);  // 1 s of its time in 20 ms
  std::mutex mu;
  std::condition_variable done;
  std::vector<int> order;
  std::thread::id ranOn;
  const int64_t now = clock.NowMs();
  for (const auto& [due, id] : std::vector<std::pair<int64_t, int>>{{1500, 3}, {500, 1}, {1000, 2}, {1000, 22}}) {
    clock.At(now + due, [&, id = id] {
      std::lock_guard lock(mu);
      order.push_back(id);
      ranOn = std::this_thread::get_id();
      done.notify_all();
    });
  }
  std::unique_lock lock(mu);
  ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 22, 3}));
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_GE(clock.NowMs(), now + 1500);
}

// Answers beyond the fixed phrases ----------------------------------------

namespace {

std::string ErrorAnswer(const std::string& words) {
  return "<root><![CDATA[<script type=\"text/javascript\" reload=\"1\">errorhandle_fastpost('" + words +
         "', {});</script>]]></root>";
}

struct SituationCase {
  const char* name;
  std::vector<std::string> words;  // the forum's answers, in turn; later posts get no answer
  RowOutcome outcome;              // of every row of the case
  int errors, held, posts;         // posts include immediate retries
  std::optional<Notice> message;   // the run paused with this message
  int nextReplyMs;                 // the reply timer's period afterwards, when it runs on
};

const SituationCase kSituationCases[] = {
    {"StockSignedOut",
     {"抱歉，您尚未登录，没有权限在该版块回帖"},
     RowOutcome::kNotSignedIn,
     1,
     0,
     1,
     Notice::kNotSignedIn,
     0},
    {"Banned",
     {"抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，无法访问本站点"},
     RowOutcome::kForumRefused,
     1,
     0,
     1,
     Notice::kBanned,
     0},
    {"Captcha", {"抱歉，验证码填写错误"}, RowOutcome::kForumRefused, 1, 0, 1, Notice::kChallenge, 0},
    {"NewAccountLongWait",
     {"抱歉，您在注册时间起 1440 分钟后才能拥有发帖权限"},
     RowOutcome::kForumRefused,
     1,
     0,
     1,
     Notice::kNewAccount,
     0},
    {"NewAccountShortWait",
     {"抱歉，您在注册时间起 30 分钟后才能拥有发帖权限"},
     RowOutcome::kForumRefused,
     1,
     0,
     1,
     std::nullopt,
     (30 * 60 + 1) * 1000},
    {"HourlyCapUnseen",
     {"抱歉，您所在的用户组每小时限制发回帖 5 个，请稍候再发表"},
     RowOutcome::kForumRefused,
     1,
     0,
     1,
     std::nullopt,
     3601 * 1000},
    {"FormHashOnceIsRetried",
     {"抱歉，您的请求来路不正确或表单验证串不符，无法提交"},
     RowOutcome::kForumRefused,
     1,
     0,
     2,
     std::nullopt,
     20000},
    {"SystemErrorPageOnceIsRetried",  // the forum's page for a stale form hash, whatever its status
     {"您当前的访问请求当中含有非法字符，已经被系统拒绝"},
     RowOutcome::kForumRefused,
     1,
     0,
     2,
     std::nullopt,
     20000},
    {"FormHashTwiceStops",
     {"抱歉，您的请求来路不正确或表单验证串不符，无法提交", "抱歉，您的请求来路不正确或表单验证串不符，无法提交"},
     RowOutcome::kForumRefused,
     2,
     0,
     2,
     Notice::kFormHashRefused,
     0},
    {"TextRefusedIsRetried",
     {"抱歉，您填写的内容包含不良信息而无法提交"},
     RowOutcome::kForumRefused,
     1,
     0,
     2,
     std::nullopt,
     20000},
    {"NoRightIsRetried", {"抱歉，您没有权限在该版块回帖"}, RowOutcome::kForumRefused, 1, 0, 2, std::nullopt, 20000},
    {"GoneIsRetried",
     {"抱歉，指定的主题不存在或已被删除或正在被审核"},
     RowOutcome::kForumRefused,
     1,
     0,
     2,
     std::nullopt,
     20000},
    {"HeldForModeration", {"回复需要审核，请等待通过"}, RowOutcome::kHeldForModeration, 0, 1, 1, std::nullopt, 20000},
    {"UnknownWords", {"论坛正在维护，请稍后再来"}, RowOutcome::kForumRefused, 1, 0, 1, std::nullopt, 20000},
};

void PrintTo(const SituationCase& c, std::ostream* os) { *os << c.name; }

class Situation : public BotTest, public ::testing::WithParamInterface<SituationCase> {};

}  // namespace

TEST_P(Situation, IsLoggedInTheForumsWordsAndActedOn) {
  const SituationCase& c = GetParam();
  Change([](bot::Settings& s) { s.signIn = false; });
  for (const std::string& w : c.words) answers.push_back(ErrorAnswer(w));
  Start();
  h.Advance(20000);
  ASSERT_GE(v.rows.size(), c.words.size());
  for (std::size_t i = 0; i < c.words.size(); ++i) {
    EXPECT_EQ(v.rows[i].outcome, c.outcome);
    EXPECT_EQ(v.rows[i].words, c.words[i]);
  }
  // Beyond the forum's words, a retry's answer came empty: its row says the reply may have gone out.
  for (std::size_t i = c.words.size(); i < v.rows.size(); ++i) EXPECT_EQ(v.rows[i].outcome, RowOutcome::kMaybeSent);
  EXPECT_EQ(State().errorCount.load(), c.errors);
  EXPECT_EQ(State().heldCount.load(), c.held);
  EXPECT_EQ(v.shownHeld, c.held > 0 ? std::optional<int>(c.held) : std::nullopt);
  EXPECT_EQ(State().totalCount.load(), 0);  // neither is a success, nor recommended
  EXPECT_TRUE(recommended.empty());
  EXPECT_EQ(static_cast<int>(posted.size()), c.posts);
  EXPECT_EQ(v.unflushed, 0);
  if (c.message) {
    EXPECT_FALSE(v.running);
    EXPECT_EQ(Period(BotTimer::kReply), 0);
    EXPECT_EQ(v.messages, std::vector<Notice>{*c.message});
    EXPECT_EQ(v.notices, std::vector<Notice>{*c.message});
    EXPECT_EQ(v.messageWords, std::vector<std::string>{c.words.back()});
    // A lost session reads as the fixed phrase does: 等待时间：0; the others say the bot paused.
    EXPECT_EQ(v.wait, *c.message == Notice::kNotSignedIn ? Countdown(0) : Status(WaitStatus::kPaused));
    h.Advance(3600 * 1000);
    EXPECT_EQ(static_cast<int>(posted.size()), c.posts);  // nothing more goes out
    return;
  }
  EXPECT_TRUE(v.running);
  EXPECT_TRUE(v.messages.empty());
  EXPECT_EQ(Period(BotTimer::kReply), c.nextReplyMs);
  if (c.nextReplyMs > 20000) {
    // The forum holds replies back: the countdown shows the whole wait, and no reply comes sooner.
    EXPECT_EQ(v.caption, RunCaption::kHeldBack);
    EXPECT_EQ(v.wait, Countdown(c.nextReplyMs / 1000));
    h.Advance(c.nextReplyMs - 1000);
    EXPECT_EQ(v.wait, Countdown(1));
    EXPECT_EQ(static_cast<int>(posted.size()), c.posts);
    h.Advance(1000);
    EXPECT_EQ(static_cast<int>(posted.size()), c.posts + 1);
    EXPECT_EQ(Period(BotTimer::kReply), 20000);  // and then the interval again
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, Situation, ::testing::ValuesIn(kSituationCases),
                         [](const ::testing::TestParamInfo<SituationCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(BotTest, ThreadsThatWillNeverTakeAReplyAreLeftOutOfLaterPicks) {
  Change([](bot::Settings& s) {
    s.signIn = false;
    s.restAfter = 0;  // no rests
  });
  const std::string kThreadC = "http://forum.example/forum.php?mod=viewthread&tid=2295531";
  Threads(std::string(kThreadA) + "\r\n" + kThreadB + "\r\n" + kThreadC);
  // A has no reply right; B's page says it is gone; C takes replies.
  config.submitReply = [this](std::string_view, const forum::ReplyForm& form, std::string_view text) {
    posted.push_back({form.thread, std::string(text), h.Now()});
    const std::string answer = form.thread == kThreadA ? ErrorAnswer("抱歉，您没有权限在该版块回帖") : "回复发布成功";
    return forum::ClassifyReplyAnswer(net::Utf8ToCp936(answer), true);
  };
  config.readReplyForm = [this, kThreadC](std::string_view thread) {
    fetched.emplace_back(thread);
    forum::ReplyForm form = page;
    form.thread = std::string(thread);
    if (thread == kThreadB) {
      form = forum::ReplyForm{};
      form.thread = std::string(thread);
      form.notice = {forum::ReplySituation::kThreadGone, 0};
      form.noticeWords = "抱歉，指定的主题不存在或已被删除或正在被审核";
    }
    return form;
  };
  Start();
  h.Advance(40 * 20000);
  int toA = 0, fetchedB = 0;
  for (const Posted& p : posted) toA += p.thread == kThreadA;
  for (const std::string& f : fetched) fetchedB += f == kThreadB;
  EXPECT_LE(toA, 1);
  EXPECT_LE(fetchedB, 1);
  for (const Posted& p : posted) EXPECT_NE(p.thread, kThreadB);  // a gone page posts nothing
  EXPECT_EQ(State().totalCount.load(), 40);  // every cycle ends in a reply to C, at once or after a retry
  for (const auto& row : v.rows) {
    if (row.address == kThreadB) {
      EXPECT_EQ(row.words, "抱歉，指定的主题不存在或已被删除或正在被审核");
    }
  }
  // Once C goes as well, no thread is left: the bot pauses and says so.
  config.submitReply = [this](std::string_view, const forum::ReplyForm& form, std::string_view text) {
    posted.push_back({form.thread, std::string(text), h.Now()});
    return forum::ClassifyReplyAnswer(net::Utf8ToCp936(ErrorAnswer("帖子不存在")), true);
  };
  b.reset();
  Make();
  Threads(kThreadC);
  Start();
  h.Advance(20000);
  EXPECT_FALSE(v.running);
  EXPECT_EQ(v.wait, Status(WaitStatus::kNoThreadLeft));
  ASSERT_FALSE(v.notices.empty());
  EXPECT_EQ(v.notices.back(), Notice::kNoThreadLeft);
  const std::size_t sent = posted.size();
  h.Advance(20000 * 3);
  EXPECT_EQ(posted.size(), sent);
}

TEST_F(BotTest, ARefusedTextIsRetriedWithAnother) {
  Change([](bot::Settings& s) { s.signIn = false; });
  for (const bool random : {true, false}) {
    SCOPED_TRACE(random ? "random texts" : "texts in order");
    posted.clear();
    b.reset();
    Change([random](bot::Settings& s) { s.randomText = random; });
    answers = {ErrorAnswer("抱歉，您填写的内容包含不良信息而无法提交"),
               ErrorAnswer("抱歉，您填写的内容包含不良信息而无法提交"),
               ErrorAnswer("抱歉，您填写的内容包含不良信息而无法提交")};
    Start();
    ASSERT_EQ(posted.size(), 0u);
    h.Advance(20000);
    ASSERT_EQ(posted.size(), 1u + bot::Bot::kMaxRetryChain);
    for (std::size_t i = 1; i < posted.size(); ++i) EXPECT_NE(posted[i].text, posted[i - 1].text);
  }
  // One text alone is all there is to send.
  posted.clear();
  b.reset();
  Texts("唯一的一条回复内容");
  answers = {ErrorAnswer("抱歉，您的帖子超过 5 个字符的限制")};
  Start();
  h.Advance(20000);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].text, "唯一的一条回复内容");
}

TEST_F(BotTest, HourlyCapWaitsUntilTheOldestReplyOfTheHourIsAnHourOld) {
  Change([](bot::Settings& s) {
    s.signIn = false;
    s.recommend = false;
    s.intervalSeconds = 600;
  });
  // Three replies the forum takes, ten minutes apart; then its cap of three an hour.
  answers = {"回复发布成功", "回复发布成功", "回复发布成功",
             ErrorAnswer("抱歉，您所在的用户组每小时限制发回帖 3 个，请稍候再发表")};
  Start();
  h.Advance(4 * 600 * 1000);
  ASSERT_EQ(posted.size(), 4u);
  const int64_t firstAccepted = posted[0].at;
  // The first reply leaves the hour at firstAccepted + 3600 s; a second after that, the next reply.
  const int64_t due = firstAccepted + 3601 * 1000;
  EXPECT_EQ(Period(BotTimer::kReply), due - h.Now());
  EXPECT_EQ(v.caption, RunCaption::kHeldBack);
  h.Advance(due - h.Now() - 1);
  EXPECT_EQ(posted.size(), 4u);
  h.Advance(1);
  EXPECT_EQ(posted.size(), 5u);
}

// An account that stays safe ------------------------------------------------

namespace {

// The bot with a record kept in a file and a calendar that runs with the virtual clock.
class KeptRecord : public BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    char pattern[] = "/tmp/vantrel-bot-record-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    config.wallSeconds = [this] { return wallStart + h.Now() / 1000; };
    Reopen();
    Change([](bot::Settings& s) {
      s.signIn = false;
      s.recommend = false;
      s.restAfter = 0;
    });
  }
  void TearDown() override {
    b.reset();
    std::filesystem::remove_all(folder);
    BotTest::TearDown();
  }
  // What a new start of the program reads from the disk.
  void Reopen() {
    config.record = std::make_shared<bot::ReplyRecord>(folder + "/reply-record.tsv");
    ASSERT_EQ(config.record->Load(), "");
    config.signInDays = std::make_shared<bot::SignInDays>(folder + "/sign-in-task.tsv");
    ASSERT_EQ(config.signInDays->Load(), "");
  }
  void Restart() {
    b.reset();
    Reopen();
    Make();
  }
  std::vector<std::string> PostedThreads() const {
    std::vector<std::string> out;
    for (const Posted& p : posted) out.push_back(p.thread);
    return out;
  }

  std::string folder;
  int64_t wallStart = 1797552000;  // 2026-12-18 00:00:00 UTC
};

}  // namespace

// The daily sign-in task kept in its file: the calendar may jump days ahead of the virtual clock.
class KeptSignIn : public KeptRecord {
 protected:
  void SetUp() override {
    KeptRecord::SetUp();
    config.wallSeconds = [this] { return wallStart + daysLater * 86400 + h.Now() / 1000; };
    Change([](bot::Settings& s) { s.signIn = true; });
    fallback = "回复发布成功";
  }
  void RunCycles(int n) {
    for (int i = 0; i < n; ++i) h.Advance(20000);
  }
  void RestartAndRun(int cycles) {
    Restart();
    Start();
    RunCycles(cycles);
  }
  int64_t daysLater = 0;
};

TEST_F(KeptSignIn, TheTaskIsAppliedForOnceADayHoweverOftenTheProgramStarts) {
  Start();
  RunCycles(3);
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(draws, 3);
  RestartAndRun(4);
  EXPECT_EQ(applies, 1);
  // The failed draws of the day are kept with it: five in all, whatever the runs.
  EXPECT_EQ(draws, bot::SignInTask::kMostDraws);
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kApplied);
  // Midnight passes within a run: the new day applies afresh, and draws afresh.
  daysLater = 1;
  RunCycles(1);
  EXPECT_EQ(applies, 2);
  EXPECT_EQ(draws, bot::SignInTask::kMostDraws + 1);
  RestartAndRun(2);
  EXPECT_EQ(applies, 2);
}

TEST_F(KeptSignIn, ATaskTheForumDoesNotHaveIsAskedForOnlyWhenAnotherIsNamed) {
  taskAnswer = forum::TaskResult{forum::TaskResult::Outcome::kMissing, "抱歉，该任务不存在或已被删除"};
  Start();
  RunCycles(2);
  EXPECT_EQ(applies, 1);
  daysLater = 3;
  RestartAndRun(2);
  EXPECT_EQ(applies, 1);
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kNoSuchTask);
  EXPECT_EQ(draws, 0);
  Change([](bot::Settings& s) { s.signInTask = 9; });
  RunCycles(2);
  EXPECT_EQ(applies, 2);
}

// Another task number named while a cycle posts: that cycle draws nothing for the old task, and the next
// one applies for the new task rather than taking the old one's kept day.
TEST_F(KeptSignIn, AnotherTaskNumberNamedMidCycleIsAppliedForAndDrawnNext) {
  std::vector<int> applied, drawn;
  config.applySignInTask = [&](std::string_view, int task) {
    applied.push_back(task);
    return taskAnswer;
  };
  config.drawSignInReward = [&](std::string_view, int task) {
    drawn.push_back(task);
    return forum::TaskResult{forum::TaskResult::Outcome::kRefused, ""};
  };
  duringPost = [&] {
    duringPost = nullptr;
    Change([](bot::Settings& s) { s.signInTask = 9; });
  };
  Start();
  RunCycles(2);
  EXPECT_EQ(applied, (std::vector<int>{5, 9}));
  EXPECT_EQ(drawn, (std::vector<int>{9}));
  ASSERT_TRUE(config.signInDays->Of("forum.example"));
  EXPECT_EQ(config.signInDays->Of("forum.example")->task, 9);
  EXPECT_EQ(config.signInDays->Of("forum.example")->state, bot::SignInState::kApplied);
}

TEST_F(KeptSignIn, EachForumKeepsItsOwnDayAndADamagedFileStartsAfresh) {
  Start();
  RunCycles(1);
  ASSERT_EQ(applies, 1);
  b->PauseBot();
  b->SetForumBase("http://other.example:8080/bbs");
  b->StartBot();
  RunCycles(1);
  EXPECT_EQ(applies, 2);
  ASSERT_TRUE(config.signInDays->Of("other.example:8080/bbs"));
  EXPECT_EQ(config.signInDays->Of("other.example:8080/bbs")->state, bot::SignInState::kApplied);
  RestartAndRun(2);  // the first forum again, the same day
  EXPECT_EQ(applies, 2);

  std::ofstream(folder + "/sign-in-task.tsv", std::ios::trunc) << "forum.example\t2026-12-18\t5\tappl\x01ied\t0\n";
  RestartAndRun(1);
  EXPECT_EQ(applies, 3);
}

TEST_F(KeptRecord, NoRepeatKeepsItsRepliesAcrossARestartWhateverTheAddressLooksLike) {
  const std::string kThreadAElsewhere = "http://forum.example/forum.php?mod=viewthread&tid=2295529&extra=page%3D7";
  Threads(std::string(kThreadA) + "\r\n" + kThreadAElsewhere + "\r\n" + kThreadB);
  Change([](bot::Settings& s) { s.noRepeat = true; });
  fallback = "回复发布成功";
  Start();
  h.Advance(20000);
  ASSERT_EQ(posted.size(), 1u);
  const bool aFirst = posted[0].thread != kThreadB;
  Restart();
  b->StartBot();
  for (int i = 0; i < 5; ++i) h.Advance(20000);
  // The one thread left, once; then every thread has its reply.
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].thread == kThreadB, aFirst);
  EXPECT_FALSE(v.running);
  EXPECT_EQ(v.wait, Status(WaitStatus::kAllReplied));
  // Without 回帖不重复 the record does not hold the bot back.
  Change([](bot::Settings& s) { s.noRepeat = false; });
  b->StartBot();
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 3u);
}

TEST_F(KeptRecord, AClosedThreadIsNeverPickedAgainForThatForum) {
  Threads(std::string(kThreadA) + "\r\n" + kThreadB);
  config.submitReply = [this](std::string_view, const forum::ReplyForm& form, std::string_view text) {
    posted.push_back({form.thread, std::string(text), h.Now()});
    return forum::ClassifyReplyAnswer(net::Utf8ToCp936(form.thread == kThreadA ? "本主题已关闭" : "回复发布成功"),
                                      true);
  };
  Start();
  for (int i = 0; i < 10; ++i) h.Advance(20000);
  int toA = 0;
  for (const Posted& p : posted) toA += p.thread == kThreadA;
  EXPECT_LE(toA, 1);
  EXPECT_EQ(State().totalCount.load(), 10);  // a closed answer's retry goes to the other thread at once
  Restart();
  b->StartBot();
  for (int i = 0; i < 10; ++i) h.Advance(20000);
  int toAAfter = 0;
  for (const Posted& p : posted) toAAfter += p.thread == kThreadA;
  EXPECT_EQ(toAAfter, toA);
  // Another forum's thread of the same number is another thread: a forum at
  // another host, or under another folder of the same host.
  for (const char* other : {"http://other.example", "http://forum.example/bbs"}) {
    SCOPED_TRACE(other);
    const std::string thread = std::string(other) + "/forum.php?mod=viewthread&tid=2295529";
    b->PauseBot();
    b->SetForumBase(other);
    Threads(thread);
    b->StartBot();
    h.Advance(20000);
    EXPECT_EQ(posted.back().thread, thread);
  }
}

TEST_F(BotTest, OnlyThreadsOfTheForumInUseAreEverAskedFor) {
  // Lines of other forums, a board's address, a blank line and text that is no address are passed over.
  const std::string list = std::string("http://other.example/forum.php?mod=viewthread&tid=7\r\n") +
                           "http://forum.example/forum.php?mod=forumdisplay&fid=2\r\n" +
                           "http://forum.example/forum-2-1.html\r\n\r\nabc\r\n" +
                           "http://forum.example/bbs/thread-8-1-1.html\r\n" + kThreadB;
  Threads(list);
  Start();
  for (int i = 0; i < 6; ++i) h.Advance(20000);
  ASSERT_FALSE(fetched.empty());
  for (const std::string& f : fetched) EXPECT_EQ(f, kThreadB);

  // A list with no thread of this forum pauses the run as one with none left to reply to, asking nothing.
  Threads("http://other.example/forum.php?mod=viewthread&tid=7\r\nhttp://forum.example/forum-2-1.html");
  const std::size_t before = fetched.size();
  h.Advance(20000);
  EXPECT_EQ(fetched.size(), before);
  EXPECT_EQ(v.wait, Status(WaitStatus::kNoThreadLeft));
  EXPECT_FALSE(v.running);
}

TEST_F(BotTest, WithoutAForumNothingStartsAndNothingIsAsked) {
  config.forumBase.clear();
  Make();
  b->StartBot();
  h.Advance(60000);
  EXPECT_FALSE(v.running);
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(fetched.empty());
  b->RefreshAccountPanel();  // a sign-in seen in the browser asks nothing of no forum
  h.RunWorkers();
  EXPECT_EQ(refreshes, 0);
}

TEST_F(KeptRecord, TheForumsGapHoldsEveryReplyBackAndIsToldOnce) {
  struct Case {
    const char* answer;
    int gap;
  };
  for (const Case& c : {Case{"抱歉，您两次发表间隔少于 30 秒，请稍候再发表", 30}, Case{"您两次发表间隔少于45秒", 45},
                        Case{"您两次发表间隔少于　９０　秒", 90}}) {
    SCOPED_TRACE(c.answer);
    b.reset();
    config.record = std::make_shared<bot::ReplyRecord>();  // a forum that has named no gap yet
    posted.clear();
    v.notices.clear();
    v.noticeSeconds.clear();
    Change([](bot::Settings& s) { s.intervalSeconds = 5; });
    answers = {"回复发布成功", c.answer, c.answer};
    fallback = "回复发布成功";
    Start();
    h.Advance(5000);
    h.Advance(5000);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(v.rows.back().outcome, RowOutcome::kTooSoon);  // the fixed status, whatever gap was named
    const int64_t firstAt = posted[0].at;
    // The next reply waits for the gap and a second after the reply the forum took; the countdown shows it.
    const int64_t due = firstAt + (c.gap + 1) * 1000;
    h.Advance(1000);
    EXPECT_EQ(v.wait, Countdown(static_cast<int>((due - posted[1].at + 999) / 1000) - 1));
    h.Advance(due - h.Now() - 1);
    EXPECT_EQ(posted.size(), 2u);
    h.Advance(1);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2].at, due);
    // Told once that the forum asks for more than the interval, though it said so twice.
    h.Advance(5000);
    EXPECT_EQ(v.notices, std::vector<Notice>{Notice::kForumPace});
    EXPECT_EQ(v.noticeSeconds, std::vector<int>{c.gap});
    // From now on every reply keeps the gap.
    const std::size_t sofar = posted.size();
    h.Advance(10 * (c.gap + 1) * 1000);
    for (std::size_t i = sofar; i < posted.size(); ++i) EXPECT_GE(posted[i].at - posted[i - 1].at, (c.gap + 1) * 1000);
    EXPECT_GT(posted.size(), sofar + 5);
  }
}

TEST_F(KeptRecord, ASpreadWaitStaysWithinItsBoundsAndNeverBelowTheForumsGap) {
  Change([](bot::Settings& s) { s.spreadPercent = 50; });
  fallback = "回复发布成功";
  Start();
  int shortest = INT_MAX, longest = 0;
  for (int i = 0; i < 200; ++i) {
    h.Advance(30000);
    const int period = Period(BotTimer::kReply);
    shortest = std::min(shortest, period);
    longest = std::max(longest, period);
  }
  EXPECT_GE(shortest, 10000);
  EXPECT_LE(longest, 30000);
  EXPECT_LT(shortest, 13000);  // the spread is used, both ways
  EXPECT_GT(longest, 27000);
  // Once the forum names a gap of 25 s, no wait is shorter.
  answers = {"您两次发表间隔少于 25 秒"};
  h.Advance(30000);
  const std::size_t from = posted.size();
  h.Advance(200 * 30000);
  for (std::size_t i = from + 1; i < posted.size(); ++i) EXPECT_GE(posted[i].at - posted[i - 1].at, 26000);
}

TEST_F(KeptRecord, TheDailyCapWaitsForTomorrowAcrossARestart) {
  wallStart -= 100;  // 23:58:20
  Change([](bot::Settings& s) { s.dailyCap = 2; });
  fallback = "回复发布成功";
  Start();
  h.Advance(20000);  // 23:58:40
  h.Advance(20000);  // 23:59:00: the second reply today, the cap
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(v.wait, Status(WaitStatus::kDailyCap));
  EXPECT_EQ(v.caption, RunCaption::kDailyCap);
  EXPECT_EQ(Period(BotTimer::kCountdown), 0);
  // A restart reads today's two replies back from the record: nothing goes out before midnight.
  Restart();
  b->StartBot();
  h.Advance(20000);  // 23:59:20
  EXPECT_EQ(posted.size(), 2u);
  EXPECT_EQ(v.wait, Status(WaitStatus::kDailyCap));
  EXPECT_TRUE(v.running);
  h.Advance(40000);  // 00:00:00
  EXPECT_EQ(posted.size(), 2u);
  h.Advance(1000);  // a second past midnight: a new day
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(config.wallSeconds() % 86400, 1);
  h.Advance(20000);
  EXPECT_EQ(posted.size(), 4u);
  EXPECT_EQ(v.wait, Status(WaitStatus::kDailyCap));  // the new day's cap
}

TEST_F(KeptRecord, TheForumsGapIsKeptForItsHostAndANewRunStartsAtItsPace) {
  Change([](bot::Settings& s) { s.intervalSeconds = 5; });
  answers = {"回复发布成功", "抱歉，您两次发表间隔少于 15 秒，请稍候再发表"};
  fallback = "回复发布成功";
  Start();
  h.Advance(10000);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(v.rows.back().outcome, RowOutcome::kTooSoon);
  EXPECT_EQ(v.rows.back().seconds, 15);  // the row names the forum's own number
  EXPECT_EQ(config.record->ForumGap("forum.example"), 15);

  // The program starts again at once: its first reply keeps the gap after the last one the forum took.
  const int64_t acceptedAt = posted[0].at;
  h.Advance(1000);
  Restart();
  EXPECT_EQ(config.record->ForumGap("forum.example"), 15);
  v.rows.clear();
  b->StartBot();
  h.Advance(30000);
  ASSERT_GE(posted.size(), 3u);
  EXPECT_GE(posted[2].at, acceptedAt + 16000);
  for (const auto& row : v.rows) EXPECT_NE(row.outcome, RowOutcome::kTooSoon);

  // Forgetting the threads keeps the forum's rule.
  b.reset();
  EXPECT_EQ(config.record->Forget(), "");
  Reopen();
  EXPECT_EQ(config.record->ForumGap("forum.example"), 15);
  EXPECT_EQ(config.record->Threads(), 0u);
}

TEST_F(KeptRecord, AnImmediateRetryKeepsTheForumsGapAfterTheReplyItFollows) {
  Change([](bot::Settings& s) { s.intervalSeconds = 5; });
  // The gap is known; then a closed thread is retried at once with the other one.
  answers = {"回复发布成功", "您两次发表间隔少于 10 秒", "本主题已关闭"};
  fallback = "回复发布成功";
  Start();
  h.Advance(60000);
  ASSERT_GE(posted.size(), 4u);
  EXPECT_EQ(v.rows[2].outcome, RowOutcome::kClosed);
  EXPECT_GE(posted[3].at - posted[2].at, 11000);  // the retry, not at once
  EXPECT_NE(posted[3].thread, posted[2].thread);
}

TEST_F(BotTest, AGuestsThreadPagePausesWithTheMessageAndNoRow) {
  page.formhash.clear();
  page.fid = "2')";
  page.notice.situation = forum::ReplySituation::kSignedOut;
  Start();
  h.Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(v.rows.empty() || Outcomes() == std::vector<RowOutcome>{RowOutcome::kTaskNotApplied});
  EXPECT_EQ(State().errorCount.load(), 0);
  EXPECT_FALSE(v.running);
  EXPECT_EQ(v.messages, std::vector<Notice>{Notice::kNotSignedIn});
  EXPECT_EQ(v.notices, std::vector<Notice>{Notice::kNotSignedIn});
  EXPECT_EQ(v.wait, Countdown(0));
  h.Advance(60000);
  EXPECT_EQ(fetched.size(), 1u);  // nothing more goes out
}

// A stop's message is one more event of the step that paused the bot: after
// the pause and the tray's notice, before the step's end, so no worker waits
// for the user and a window shows the message with the pause.
TEST_F(BotTest, AStopsMessageComesInTheStepThatPausedTheBot) {
  const struct {
    const char* name;
    std::string answer;
    bool guestPage;
    Notice notice;
  } cases[] = {
      {"not signed in", "您尚未登录或完善用户资料", false, Notice::kNotSignedIn},
      {"banned", ErrorAnswer("抱歉，您的账号被禁用"), false, Notice::kBanned},
      {"a guest's page", "", true, Notice::kNotSignedIn},
  };
  Change([](bot::Settings& s) { s.signIn = false; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page = WellFormedPage();
    if (c.guestPage) {
      page.formhash.clear();
      page.notice.situation = forum::ReplySituation::kSignedOut;
    }
    answers = {c.answer};
    Recorder seen;
    std::vector<std::string> events;
    bool runningAtMessage = true;
    int unflushedAtMessage = 0;
    seen.after = [&](const std::string& event) {
      events.push_back(event);
      if (event != "message") return;
      runningAtMessage = seen.running;
      unflushedAtMessage = seen.unflushed;
    };
    bot::Bot stopped(seen, config);
    stopped.Publish(settings);
    stopped.StartBot();
    h.Advance(20000);
    ASSERT_EQ(seen.messages, std::vector<Notice>{c.notice});
    EXPECT_FALSE(runningAtMessage);
    const auto at = [&](const std::string& e) {
      return std::find(events.rbegin(), events.rend(), e) - events.rbegin();
    };
    // Counted from the end: the message is the last event, the notice before it, the pause before that.
    EXPECT_EQ(at("message"), 0);
    EXPECT_GT(at("notice"), at("message"));
    EXPECT_GT(at("running"), at("notice"));
    // The pause's events were not flushed before the message: they are one step, and StepDone followed it.
    EXPECT_GT(unflushedAtMessage, 1);
    EXPECT_EQ(seen.unflushed, 0);
  }
}

TEST_F(BotTest, ACreditPageSayingNobodyIsSignedInPausesARunningBotOnly) {
  forum::AccountPanel signedOut;
  signedOut.signedOut = true;
  config.readAccountPanel = [&](std::string_view) { return signedOut; };
  // Read outside a run (a sign-in or sign-out in the browser): shown, nothing paused.
  Make();
  b->RefreshAccountPanel();
  ASSERT_TRUE(v.panel.has_value());
  EXPECT_TRUE(v.panel->signedOut);
  EXPECT_TRUE(v.messages.empty());
  // Read as 启动 begins: the run pauses at once with the message, before any reply.
  Start();
  EXPECT_FALSE(v.running);
  EXPECT_EQ(v.messages, std::vector<Notice>{Notice::kNotSignedIn});
  h.Advance(60000);
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(v.rows.empty());
  EXPECT_EQ(State().errorCount.load(), 0);
}

TEST_F(BotTest, TheRecommendationsRowSaysWhatTheForumSaid) {
  const struct {
    const char* name;
    bool answered;
    forum::Recommendation::Verdict verdict;
    const char* words;
    RowOutcome row;
  } cases[] = {
      {"counted", true, forum::Recommendation::Verdict::kCounted, "", RowOutcome::kRepliedAndRecommended},
      {"before", true, forum::Recommendation::Verdict::kBefore, "评价指数 3 您已评价过本主题",
       RowOutcome::kRecommendedBefore},
      {"refused", true, forum::Recommendation::Verdict::kRefused, "抱歉，您的请求来路不正确或表单验证串不符，无法提交",
       RowOutcome::kNotRecommended},
      {"no answer", false, forum::Recommendation::Verdict::kRefused, "", RowOutcome::kNotRecommended},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b.reset();
    v.rows.clear();
    config.sendRecommendation = [&c](std::string_view,
                                     const forum::ReplyForm&) -> forum::Result<forum::Recommendation> {
      if (!c.answered) return forum::Why{forum::Why::Kind::kUnreachable, "no answer within 30000 ms"};
      forum::Recommendation r;
      r.outcome = forum::Recommendation::Outcome::kAnswered;
      r.verdict = c.verdict;
      r.words = c.words;
      return r;
    };
    Change([](bot::Settings& s) { s.signIn = false; });
    fallback = "回复发布成功";
    Start();
    h.Advance(20000);
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].outcome, c.row);
    EXPECT_EQ(v.rows[0].words, c.words);
  }
}

TEST_F(BotTest, TheSignInTaskIsTheOneTheUserNamedAndAMissingOneIsNeverDrawn) {
  std::vector<int> asked;
  config.applySignInTask = [&](std::string_view, int task) {
    asked.push_back(task);
    return forum::TaskResult{forum::TaskResult::Outcome::kMissing, "抱歉，该任务不存在或已被删除"};
  };
  Change([](bot::Settings& s) { s.signInTask = 7; });
  fallback = "回复发布成功";
  Start();
  h.Advance(20000 * 5);
  EXPECT_EQ(asked, std::vector<int>{7});
  EXPECT_EQ(draws, 0);
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kNoSuchTask);
  ASSERT_FALSE(v.rows.empty());
  EXPECT_EQ(v.rows[0].outcome, RowOutcome::kTaskNotApplied);
  EXPECT_EQ(v.rows[0].words, "抱歉，该任务不存在或已被删除");
  EXPECT_EQ(ReplyRows(), 5);
  // The user names another task: the next cycle applies for that one.
  Change([](bot::Settings& s) { s.signInTask = 1; });
  h.Advance(20000);
  EXPECT_EQ(asked, (std::vector<int>{7, 1}));
}

TEST_F(BotTest, TheRowShowsTheTextAsItWentOut) {
  config.submitReply = [this](std::string_view, const forum::ReplyForm& form, std::string_view text) {
    posted.push_back({form.thread, std::string(text), h.Now()});
    forum::ReplyOutcome outcome = forum::ClassifyReplyAnswer(net::Utf8ToCp936("回复发布成功"), true);
    outcome.sent = "好帖&#128077;支持一下楼主";
    return outcome;
  };
  Texts("好帖👍支持一下楼主");
  Change([](bot::Settings& s) { s.signIn = false; });
  Start();
  h.Advance(20000);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].text, "好帖👍支持一下楼主");  // the forum layer gets the text as typed
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0].text, "好帖&#128077;支持一下楼主");
}

// The forum counts a message's bytes in its page's charset: 4 Chinese
// characters are 8 bytes in GBK and 12 in UTF-8. A text outside the limits the
// page states is never sent; in order, it is skipped.
TEST_F(BotTest, TextsOutsideTheForumsLimitsAreNeverSent) {
  const std::string shortText = "淡定淡定";
  const std::string longText = "这是一条足够长的回复";
  const struct {
    const char* name;
    bool gbk;
    bool random;
    bool shortSent;
  } cases[] = {
      {"gbk random", true, true, false},
      {"gbk in order", true, false, false},
      {"utf-8 random", false, true, true},
      {"utf-8 in order", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    b.reset();
    posted.clear();
    page.gbk = c.gbk;
    page.minChars = 10;
    page.maxChars = 10000;
    Texts(shortText + "\r\n" + longText + "\r\n" + shortText);
    Change([&](bot::Settings& s) {
      s.signIn = false;
      s.randomText = c.random;
    });
    fallback = "回复发布成功";
    Start();
    h.Advance(20000 * 12);
    ASSERT_EQ(posted.size(), 12u);
    int shorts = 0;
    for (const Posted& p : posted) shorts += p.text == shortText;
    EXPECT_EQ(shorts > 0, c.shortSent);
    if (!c.random && !c.gbk) {
      EXPECT_EQ(shorts, 8);  // the order as it stands
    }
    EXPECT_TRUE(v.running);
  }
}

TEST_F(BotTest, NoTextWithinTheLimitsPausesAndSaysSo) {
  page.gbk = true;
  page.minChars = 10;
  Texts("淡定淡定\r\n不明觉厉");
  Change([](bot::Settings& s) { s.signIn = false; });
  Start();
  h.Advance(20000);
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(v.running);
  EXPECT_EQ(v.wait, Status(WaitStatus::kNoTextFits));
  EXPECT_EQ(v.notices, std::vector<Notice>{Notice::kNoTextFits});
  EXPECT_TRUE(v.rows.empty());
  h.Advance(60000);
  EXPECT_EQ(fetched.size(), 1u);
}

// A forum whose pages state no limits names them in its refusal: the retry,
// and every pick after it, keep to them.
TEST_F(BotTest, LimitsARefusalNamesHoldFromThenOn) {
  page.gbk = true;
  Texts("淡定淡定\r\n这是一条足够长的回复");
  Change([](bot::Settings& s) {
    s.signIn = false;
    s.randomText = false;  // the short text first
  });
  answers = {"抱歉，您的帖子小于 10 个字符的限制 {'minpostsize':'10','maxpostsize':'10000'}"};
  fallback = "回复发布成功";
  Start();
  h.Advance(20000 * 6);
  ASSERT_GE(posted.size(), 6u);
  EXPECT_EQ(posted[0].text, "淡定淡定");
  EXPECT_EQ(v.rows[0].outcome, RowOutcome::kTooShort);
  for (std::size_t i = 1; i < posted.size(); ++i) EXPECT_EQ(posted[i].text, "这是一条足够长的回复");
}

// A failed comparison of waits names the status it saw: every status, the
// last too, by its own name, and only a countdown with its seconds.
TEST(WaitPrinter, NamesEveryStatus) {
  const struct {
    WaitStatus status;
    const char* printed;
  } cases[] = {
      {WaitStatus::kCountdown, "countdown 7"},  {WaitStatus::kPosting, "posting"},
      {WaitStatus::kPaused, "paused"},          {WaitStatus::kResting, "resting"},
      {WaitStatus::kAllReplied, "all replied"}, {WaitStatus::kNoThreadLeft, "no thread left"},
      {WaitStatus::kDailyCap, "daily cap"},     {WaitStatus::kNoThreads, "no threads"},
      {WaitStatus::kNoTexts, "no texts"},       {WaitStatus::kNoTextFits, "no text fits"},
  };
  // The table holds every status, up to the last one the enumeration has.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(WaitStatus::kNoTextFits) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(static_cast<std::size_t>(cases[i].status), i);
    EXPECT_EQ(::testing::PrintToString(Wait{cases[i].status, 7}), cases[i].printed);
  }
}

// The list refilled from the forum's boards when it is used up.
class Refill : public BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    Change([](bot::Settings& s) {
      s.threads = Text("");
      s.noRepeat = true;
      s.recommend = false;
      s.signIn = false;
      s.boards.boards = {2};
      s.boards.pages = 2;
      s.boards.refill = true;
    });
    fallback = "回复发布成功";
    // Board 2: two pages of two threads, the first of them pinned.
    config.readBoardPage = [this](std::string_view base, int fid, int pageNumber,
                                  forum::BoardOrder) -> forum::Result<forum::BoardPage> {
      boardReads.push_back({fid, pageNumber, h.Now()});
      if (boardsDown > 0) {
        --boardsDown;
        return forum::Why{forum::Why::Kind::kUnreachable, "Couldn't connect to server"};
      }
      forum::BoardPage p;
      p.outcome = forum::BoardPage::Outcome::kRead;
      p.pages = 2;
      for (const auto& t : board[pageNumber - 1])
        p.threads.push_back({t.first, std::string(base) + "/forum.php?mod=viewthread&tid=" + t.first, t.second, ""});
      return p;
    };
  }
  static std::string Thread(const char* tid) {
    return std::string("http://forum.example/forum.php?mod=viewthread&tid=") + tid;
  }
  struct Read {
    int fid, page;
    int64_t at;
  };
  std::vector<std::vector<std::pair<std::string, bool>>> board = {{{"11", true}, {"12", false}}, {{"13", false}}};
  std::vector<Read> boardReads;
  int boardsDown = 0;  // reads the forum fails before it answers again
};

TEST_F(Refill, AReadOfTheBoardsTheForumFailsIsAnAttemptOfTheOutage) {
  Change([](bot::Settings& s) {
    s.intervalSeconds = 3;
    s.boards.pages = 1;
  });
  boardsDown = 2;
  Start();
  h.Advance(3000);  // the first cycle finds the list empty: the read fails
  ASSERT_EQ(boardReads.size(), 1u);
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0].outcome, RowOutcome::kUnreachable);
  EXPECT_EQ(v.rows[0].address, "http://forum.example/forum.php?mod=forumdisplay&fid=2&page=1");
  EXPECT_EQ(v.caption, RunCaption::kForumDown);
  h.Advance(60000);
  ASSERT_GE(boardReads.size(), 3u);
  EXPECT_EQ(boardReads[1].at - boardReads[0].at, 6000);  // twice the interval
  EXPECT_EQ(boardReads[2].at - boardReads[1].at, 12000);
  EXPECT_EQ(State().errorCount.load(), 2);
  ASSERT_GE(v.lists.size(), 1u);  // the third read gave the list, and the run went on with it
  EXPECT_EQ(v.lists[0], Thread("12"));
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted[0].at, boardReads[2].at);
}

TEST_F(Refill, AnEmptyListIsReadFromTheBoardsAndTheRunGoesOnWithTheirThreads) {
  h.autoRunWorkers = false;
  Start();
  h.Advance(20000);
  h.RunOneWorker();  // the first cycle finds the list empty and leaves the read to a worker of its own
  // The read is a step of its own: no guard, no reply timer, the label says what goes on.
  EXPECT_EQ(v.wait, Status(WaitStatus::kReadingBoards));
  EXPECT_EQ(Period(BotTimer::kGuard), 0);
  EXPECT_EQ(Period(BotTimer::kReply), 0);
  h.Advance(30000);  // however long the read takes, the guard starts nothing
  EXPECT_EQ(v.caption, std::optional<RunCaption>());
  EXPECT_TRUE(posted.empty());
  h.RunWorkers();
  ASSERT_EQ(boardReads.size(), 2u);  // both pages, the pinned thread left out
  ASSERT_EQ(v.lists.size(), 1u);
  EXPECT_EQ(v.lists[0], Thread("12") + "\r\n" + Thread("13"));
  ASSERT_EQ(posted.size(), 1u);  // at once, with the list read
  EXPECT_TRUE(posted[0].thread == Thread("12") || posted[0].thread == Thread("13"));

  // A publish of the list the window still shows (the empty one) does not bring it back.
  Change([](bot::Settings& s) { s.intervalSeconds = 20; });
  h.autoRunWorkers = true;
  h.Advance(20000);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_NE(posted[1].thread, posted[0].thread);
}

TEST_F(Refill, BoardsWithNothingNewAreWaitedForTenMinutesAndReadAgain) {
  Start();
  h.Advance(20000);  // read: 12 and 13; the first reply at once
  h.Advance(20000);  // the second
  ASSERT_EQ(posted.size(), 2u);
  ASSERT_EQ(boardReads.size(), 2u);
  h.Advance(20000);  // used up: read again; both are replied to now, so nothing is new
  EXPECT_EQ(boardReads.size(), 4u);
  EXPECT_EQ(v.wait, Status(WaitStatus::kWaitingForThreads));
  EXPECT_TRUE(v.running);  // waiting, not paused
  EXPECT_TRUE(v.notices.empty());
  const int64_t waitFrom = boardReads.back().at;
  board[1].push_back({"14", false});  // a new thread on the boards meanwhile
  h.Advance(bot::Bot::kBoardsAgainMs - 1000);
  EXPECT_EQ(boardReads.size(), 4u);
  EXPECT_EQ(posted.size(), 2u);
  h.Advance(2000);
  ASSERT_EQ(boardReads.size(), 6u);
  EXPECT_GE(boardReads[4].at - waitFrom, bot::Bot::kBoardsAgainMs);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[2].thread, Thread("14"));
  // A pause ends the wait for new threads: nothing is read while paused.
  h.Advance(20000);
  b->PauseBot();
  const std::size_t reads = boardReads.size();
  h.Advance(2 * bot::Bot::kBoardsAgainMs);
  EXPECT_EQ(boardReads.size(), reads);
  EXPECT_EQ(Period(BotTimer::kBoards), 0);
}

TEST_F(Refill, WithoutTheRefillAUsedUpListPausesAsBefore) {
  Change([](bot::Settings& s) {
    s.boards.refill = false;
    s.threads = Text(Thread("12"));
  });
  Start();
  h.Advance(20000);
  h.Advance(20000);
  EXPECT_TRUE(boardReads.empty());
  EXPECT_EQ(v.wait, Status(WaitStatus::kAllReplied));
  EXPECT_FALSE(v.running);
}

// The forum in trouble: no answer, or its error page in place of the thread's.
class Outage : public BotTest {
 protected:
  void SetUp() override {
    BotTest::SetUp();
    Change([](bot::Settings& s) {
      s.intervalSeconds = 3;
      s.recommend = false;
    });
    fallback = "回复发布成功";
    // The day's task: no answer while the forum is down, applied once it is back.
    config.applySignInTask = [this](std::string_view, int) {
      ++applies;
      return down ? forum::Result<forum::TaskResult>(Unreachable())
                  : forum::TaskResult{forum::TaskResult::Outcome::kDone, ""};
    };
    config.readReplyForm = [this](std::string_view thread) -> forum::Result<forum::ReplyForm> {
      fetchedAt.push_back(h.Now());
      if (duringFetch) duringFetch();
      if (down) return trouble;
      forum::ReplyForm form = page;
      form.thread = std::string(thread);
      return form;
    };
  }
  static forum::Why Unreachable() { return {forum::Why::Kind::kUnreachable, "Connection refused"}; }
  // The seconds between one attempt and the next.
  std::vector<int64_t> Gaps() const {
    std::vector<int64_t> gaps;
    for (std::size_t i = 1; i < fetchedAt.size(); ++i) gaps.push_back((fetchedAt[i] - fetchedAt[i - 1]) / 1000);
    return gaps;
  }
  bool down = true;
  forum::Why trouble = Unreachable();
  std::vector<int64_t> fetchedAt;
};

TEST_F(Outage, EachFailureInARowDoublesTheWaitUpToFiveMinutesAndTheFirstAnswerEndsIt) {
  Start();
  h.Advance(3000);  // the first attempt
  EXPECT_EQ(v.caption, RunCaption::kForumDown);
  EXPECT_EQ(v.wait, Countdown(6));  // the countdown shows the whole wait
  h.Advance(1000000);
  const std::vector<int64_t> doubling = {6, 12, 24, 48, 96, 192, 300, 300};
  std::vector<int64_t> gaps = Gaps();
  ASSERT_GE(gaps.size(), doubling.size());
  gaps.resize(doubling.size());
  EXPECT_EQ(gaps, doubling);
  // One row and one error an attempt; nothing was posted, and the account panel was left alone.
  EXPECT_EQ(static_cast<std::size_t>(State().errorCount.load()), fetchedAt.size());
  EXPECT_EQ(Outcomes(), std::vector<RowOutcome>(fetchedAt.size(), RowOutcome::kUnreachable));
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(refreshes, 1);  // the one of 启动
  EXPECT_EQ(applies, 1);    // the first cycle's, unanswered: the day's task then waits for the forum

  // The forum is back: the next attempt posts, and the interval is as before.
  down = false;
  const std::size_t attempts = fetchedAt.size();
  h.Advance(300000);
  ASSERT_GE(fetchedAt.size(), attempts + 3);
  EXPECT_EQ(posted.size(), fetchedAt.size() - attempts);
  EXPECT_EQ(Gaps().back(), 3);
  EXPECT_EQ(applies, 2);
  EXPECT_EQ(State().signInState.load(), bot::SignInState::kApplied);
  EXPECT_EQ(v.caption, RunCaption::kCycleDone);
}

TEST_F(Outage, TheWaitIsNeverShorterThanTheForumsGap) {
  // The forum named a gap of 60 s between posts: the attempt after a reply it took waits for it, outage or not.
  std::tm now{};
  now.tm_year = 126;
  now.tm_mday = 1;
  ASSERT_EQ(config.record->SetForumGap("forum.example", 60, now), "");
  Change([](bot::Settings& s) { s.signIn = false; });
  down = false;
  Start();
  h.Advance(3000);  // 3 s: a reply the forum takes
  ASSERT_EQ(posted.size(), 1u);
  down = true;
  h.Advance(100000);
  ASSERT_GE(fetchedAt.size(), 3u);
  EXPECT_EQ(fetchedAt[1], 3000 + 60000 + bot::Bot::kGapMarginMs);  // the gap, not the interval
  EXPECT_EQ(fetchedAt[2] - fetchedAt[1], 6000);                    // then the outage's doubled wait
}

TEST_F(Outage, TheForumsRetryAfterHoldsUpToFiveMinutes) {
  trouble.kind = forum::Why::Kind::kForumError;
  trouble.words = "Database Error";
  trouble.retryAfterSeconds = 3600;  // as the engine sends it with its Database Error
  Start();
  h.Advance(3000);
  ASSERT_EQ(v.rows.size(), 1u);
  EXPECT_EQ(v.rows[0].outcome, RowOutcome::kForumError);
  EXPECT_EQ(v.rows[0].words, "Database Error");
  down = false;
  h.Advance(299000);
  EXPECT_EQ(fetchedAt.size(), 1u);  // five minutes after the failure, not sooner
  h.Advance(1000);
  EXPECT_EQ(fetchedAt.size(), 2u);
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(Outage, EveryWayACycleStartsWaitsForIt) {
  // A rest's end, the guard's re-arm after a cycle that outlasts it, and that
  // cycle's own late failure: each attempt keeps to the wait the last failure set.
  Change([](bot::Settings& s) {
    s.restAfter = 1;
    s.restSeconds = 5;
    s.signIn = false;
  });
  down = false;
  Start();
  h.Advance(3000);  // 3 s: a success, and the rest begins
  ASSERT_EQ(posted.size(), 1u);
  down = true;
  // The first attempt after the rest (at 11 s) hangs until 31 s, then comes back without an answer.
  bool hung = false;
  duringFetch = [this, &hung] {
    if (hung) return;
    hung = true;
    h.Advance(20000);
  };
  h.Advance(8000);
  ASSERT_TRUE(hung);
  // The guard (17 s) started a cycle at 20 s: it failed and waited 6 s, and the next one at 26 s 12 s.
  EXPECT_EQ(fetchedAt, (std::vector<int64_t>{3000, 11000, 20000, 26000}));
  EXPECT_EQ(Outcomes(), (std::vector<RowOutcome>{RowOutcome::kReplied, RowOutcome::kUnreachable,
                                                 RowOutcome::kUnreachable, RowOutcome::kGivenUp}));
  // The hung cycle's failure at 31 s is the third: the next attempt waits 24 s from then, not 12 s from 26 s.
  h.Advance(30000);
  ASSERT_EQ(fetchedAt.size(), 5u);
  EXPECT_EQ(fetchedAt[4], 55000);
  // 启动 again starts afresh: the interval alone.
  b->PauseBot();
  down = false;
  b->StartBot();
  const int64_t startedAt = h.Now();
  h.Advance(3000);
  EXPECT_EQ(fetchedAt.back(), startedAt + 3000);
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(Outage, AReplyThatWentOutWithoutAWholeAnswerIsNeverSentAgain) {
  // No answer in time, or one that broke off: the forum may have taken the reply either way.
  for (const auto kind : {forum::Why::Kind::kUnreachable, forum::Why::Kind::kFailed}) {
    SCOPED_TRACE(static_cast<int>(kind));
    b.reset();
    v.rows.clear();
    posted.clear();
    config.record = std::make_shared<bot::ReplyRecord>();
    down = false;
    Change([](bot::Settings& s) {
      s.noRepeat = true;
      s.signIn = false;
    });
    Threads(kThreadA);
    config.submitReply = [this, kind](std::string_view, const forum::ReplyForm& form, std::string_view text) {
      posted.push_back({form.thread, std::string(text), h.Now()});
      forum::Why none{kind, "no answer within 30000 ms"};
      none.afterSending = true;
      return forum::Result<forum::ReplyOutcome>(none);
    };
    Start();
    h.Advance(60000);
    ASSERT_EQ(posted.size(), 1u);
    ASSERT_FALSE(v.rows.empty());
    EXPECT_EQ(v.rows[0].outcome, RowOutcome::kMaybeSent);
    EXPECT_EQ(State().errorCount.load(), 0);  // neither success nor error
    EXPECT_EQ(State().totalCount.load(), 0);
    EXPECT_TRUE(config.record->Replied(bot::ThreadKeyOf(kThreadA)));
    EXPECT_EQ(v.wait, Status(WaitStatus::kAllReplied));
  }
}

TEST_F(BotTest, AClosedThreadsPageIsOneRowAndTheThreadIsNeverReadAgain) {
  for (const auto situation : {forum::ReplySituation::kThreadClosed, forum::ReplySituation::kNoRight}) {
    SCOPED_TRACE(static_cast<int>(situation));
    b.reset();
    v.rows.clear();
    posted.clear();
    fetched.clear();
    config.record = std::make_shared<bot::ReplyRecord>();
    page = WellFormedPage();
    page.posttime.clear();  // the form without its text box and post time
    page.notice.situation = situation;
    page.noticeWords = "抱歉，本主题已关闭，不再接受新内容";
    fallback = "回复发布成功";
    Change([](bot::Settings& s) { s.signIn = false; });
    Threads(kThreadA);
    Start();
    h.Advance(20000);
    EXPECT_TRUE(posted.empty());
    ASSERT_GE(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].outcome,
              situation == forum::ReplySituation::kThreadClosed ? RowOutcome::kClosed : RowOutcome::kForumRefused);
    EXPECT_TRUE(config.record->NeverAgain(bot::ThreadKeyOf(kThreadA)));
    h.Advance(60000);
    EXPECT_EQ(fetched.size(), 1u);  // never read again
    EXPECT_EQ(v.wait, Status(WaitStatus::kNoThreadLeft));
  }
}
