#include "bot/bot.h"

#include "bot/controls.h"
#include "bot/workers.h"
#include "forum/reply.h"
#include "net/text.h"
#include "net/url.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <random>
#include <thread>

namespace vantrel::bot {

using namespace controls;
using net::Cp;

namespace {

// Statuses of the rows of the forum's refusals.
struct Statuses {
  std::string unknown = Cp("无知错误");
  std::string tooShort = Cp("您的帖子小于 10 个字符的限制");
  std::string notSignedIn = Cp("您尚未登录或完善用户资料");
  std::string tooSoon = Cp("您两次发表间隔少于20秒");  // whatever gap the forum named
  std::string closed = Cp("本主题已关闭");
};

const Statuses& RefusalStatus() {
  static const Statuses statuses;
  return statuses;
}

// A line for whoever reads the program's diagnostics, beside what the window shows.
void Diagnose(const std::string& what) { std::fprintf(stderr, "vantrel: %s\n", what.c_str()); }

}  // namespace

BotConfig BotConfig::Real(std::string forumBase, std::string makerSite) {
  BotConfig c;
  c.forumBase = std::move(forumBase);
  c.makerSite = std::move(makerSite);
  c.readReplyForm = [](std::string_view t) { return forum::ReadReplyForm(t); };
  c.submitReply = [](std::string_view b, const forum::ReplyForm& f, std::string_view x) {
    return forum::SubmitReply(b, f, x);
  };
  c.sendRecommendation = [](std::string_view b, const forum::ReplyForm& p) { return forum::SendRecommendation(b, p); };
  c.applySignInTask = [](std::string_view b) { return forum::ApplySignInTask(b); };
  c.drawSignInReward = [](std::string_view b) { return forum::DrawSignInReward(b); };
  c.readAccountPanel = [](std::string_view b) { return forum::ReadAccountPanel(b); };
  c.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  c.clockSeed = [] { return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()); };
  return c;
}

Bot::Bot(WindowPort& window, BotConfig config)
    : w_(window), cfg_(std::move(config)), makerHost_(net::UrlHost(cfg_.makerSite, false)) {}

bool Bot::IsCurrent(uint64_t run) const { return running_.load() && run_.load() == run; }

bool Bot::IsLive(uint64_t run, uint64_t cycle) const { return IsCurrent(run) && owner_.load() == cycle; }

bool Bot::Claim(uint64_t cycle) {
  uint64_t owner = owner_.load();
  while (owner < cycle && !owner_.compare_exchange_weak(owner, cycle)) {
  }
  return owner_.load() == cycle;
}

int Bot::SecondsToMs(int seconds) const {
  // A period beyond what a timer holds waits as long as a timer can.
  const long long ms = 1000LL * seconds;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int Bot::IntervalSeconds() { return net::IntValue(w_.ReadText(kReplyIntervalBox)); }

std::vector<std::pair<std::string, std::function<void()>>> Bot::TimerHandlers() {
  return {
      {std::string(kReplyTimer), [this] { OnReplyTick(); }},
      {std::string(kCountdownTimer), [this] { OnCountdownTick(); }},
      {std::string(kGuardTimer), [this] { OnGuardTick(); }},
      {std::string(kRestTimer), [this] { OnRestTick(); }},
      {std::string(kAccountTimer), [this] { OnAccountInfoTick(); }},
  };
}

std::vector<std::pair<std::string, std::function<void()>>> Bot::ClickHandlers() {
  return {{std::string(kStartButton), [this] { StartBot(); }}, {std::string(kPauseButton), [this] { PauseBot(); }}};
}

void Bot::StartBot() {
  BotState& s = state_;
  s.totalCount = 0;
  s.currentCount = 0;
  s.errorCount = 0;
  {
    std::lock_guard<std::mutex> lock(repliedMutex_);
    replied_.clear();
    reserved_.clear();
    // Under the lock, so that a cycle of the run before cannot touch this run's threads.
    ++run_;
  }
  nextText_ = 0;
  resting_ = false;
  running_ = true;
  w_.SetEnabled(kStartButton, false);
  w_.SetEnabled(kPauseButton, true);
  const int interval = IntervalSeconds();
  w_.SetTimerPeriod(kReplyTimer, SecondsToMs(interval));
  s.countdownSeconds = interval;
  w_.SetTimerPeriod(kCountdownTimer, 1000);
  w_.SetTimerPeriod(kAccountTimer, SecondsToMs(net::IntValue(w_.ReadText(kAccountIntervalBox))));
  const uint64_t run = run_.load();
  StartWorker([this, run] { RefreshAccountPanelFor(run); });
}

void Bot::PauseBot() {
  running_ = false;
  state_.countdownSeconds = 0;
  w_.Together([&] {
    w_.SetTimerPeriod(kReplyTimer, 0);
    w_.SetTimerPeriod(kCountdownTimer, 0);
    w_.SetTimerPeriod(kAccountTimer, 0);
    w_.SetTimerPeriod(kGuardTimer, 0);
    w_.SetEnabled(kStartButton, true);
    w_.SetEnabled(kPauseButton, false);
    // Whatever the bot was doing (posting, resting), it is paused now.
    SayPaused();
  });
}

void Bot::OnReplyTick() {
  if (!running_) return;
  const uint64_t run = run_.load();
  const uint64_t cycle = ++cycles_;
  StartWorker([this, run, cycle] { RunReplyCycle(run, cycle, 0); });
}

void Bot::OnCountdownTick() {
  const int left = --state_.countdownSeconds;
  w_.SetCaption(kWaitLabel, Cp("等待时间：") + std::to_string(left));
}

void Bot::OnGuardTick() {
  // A tick queued just before a pause restarts nothing.
  if (!running_) return;
  // The guard has done its job once it has started the timers again; the
  // next cycle arms it afresh, so every cycle gets its full six seconds.
  w_.SetTimerPeriod(kGuardTimer, 0);
  w_.SetCaption(kWindow, Cp("Vantrel - 启动中"));
  const int interval = IntervalSeconds();
  state_.countdownSeconds = interval;
  w_.SetTimerPeriod(kReplyTimer, SecondsToMs(interval));
  w_.SetTimerPeriod(kCountdownTimer, 1000);
}

void Bot::OnRestTick() {
  w_.SetTimerPeriod(kRestTimer, 0);
  resting_ = false;
  // A rest that ends after a pause leaves the bot paused.
  if (!running_) return;
  w_.SetTimerPeriod(kReplyTimer, SecondsToMs(IntervalSeconds()));
  w_.SetCaption(kWindow, Cp("Vantrel - 启动中"));
}

void Bot::OnAccountInfoTick() {
  if (!running_) return;
  const uint64_t run = run_.load();
  StartWorker([this, run] { RefreshAccountPanelFor(run); });
}

void Bot::RefreshAccountPanelFor(uint64_t run) {
  // A worker that starts after a pause asks the forum nothing.
  if (IsCurrent(run)) RefreshAccountPanel();
}

void Bot::RefreshAccountPanel() {
  w_.SetCaption(kMoneyLabel, Cp("金钱："));
  w_.SetCaption(kPointsLabel, Cp("积分："));
  const forum::AccountPanel panel = cfg_.readAccountPanel(cfg_.forumBase);
  if (cfg_.pause) cfg_.pause(1000);
  // What the page holds between the markers is the forum's to choose: a label shows a sane length of it.
  auto value = [](const std::string& v) { return net::CutText(v, kMaxPanelValue); };
  w_.Together([&] {
    w_.SetCaption(kNameLabel, Cp("账号：") + value(panel.name));
    w_.SetCaption(kMoneyLabel, Cp("金钱：") + value(panel.money));
    w_.SetCaption(kPointsLabel, Cp("积分：") + value(panel.points));
    w_.SetCaption(kNextLevelLabel, Cp("升级还需：") + value(panel.toNextLevel) + Cp(" 积分"));
    w_.SetCaption(kLevelLabel, Cp("等级：") + value(panel.level));
  });
}

void Bot::ResetSignInTask() {
  state_.signInState = 0;
  state_.drawAttempts = 0;
}

std::size_t Bot::Pick(std::size_t count) {
  // Seeded afresh from the clock for every pick; the running offset keeps two
  // picks within one clock tick apart.
  const uint64_t seed = cfg_.clockSeed() + 0x9E3779B97F4A7C15ULL * ++seedOffset_;
  std::mt19937_64 generator(seed);
  return static_cast<std::size_t>(generator() % count);
}

void Bot::LogRow(const std::string& address, const std::string& content, const std::string& status) {
  w_.AddLogRow(address, content, status);
}

void Bot::ErrorRow(const std::string& thread, const std::string& text, const std::string& status) {
  const int errors = ++state_.errorCount;
  w_.Together([&] {
    w_.SetCaption(kErrorCountLabel, Cp("错误次数：") + std::to_string(errors));
    LogRow(thread, text, status);
  });
}

void Bot::ApplySignInTask() {
  const forum::TaskResult applied = cfg_.applySignInTask(cfg_.forumBase);
  state_.signInState = 1;
  const std::string address = forum::SignInTaskAddress(cfg_.forumBase);
  if (applied.Done()) {
    LogRow(address, Cp("申请每日签到任务"), Cp("申请成功"));
    return;
  }
  // Not applied, for whatever reason: the row says so in the forum's usual words.
  if (applied.outcome == forum::TaskResult::Outcome::kNoAnswer)
    Diagnose("the daily sign-in task got no answer from the forum (" + applied.failure + "); its row says 申请失败");
  LogRow(address, Cp("每日签到，本期您已申请过此任务，请下期再来"), Cp("申请失败"));
}

void Bot::DrawSignInReward() {
  const forum::TaskResult drawn = cfg_.drawSignInReward(cfg_.forumBase);
  if (!drawn.Done()) {
    if (drawn.outcome == forum::TaskResult::Outcome::kNoAnswer)
      Diagnose("drawing the daily sign-in reward got no answer from the forum (" + drawn.failure + ")");
    ++state_.drawAttempts;
    return;
  }
  LogRow(forum::SignInTaskAddress(cfg_.forumBase), Cp("领取每日签到任务"), Cp("领取成功"));
  state_.signInState = 2;
}

bool Bot::PickThread(std::string_view list, bool noRepeat, std::string& picked) {
  picked.clear();
  // The list is long (ten thousand lines): the pick counts its lines and
  // walks to the chosen one, building none of them.
  auto nth = [&](std::size_t index, auto&& counts) {
    std::size_t seen = 0;
    net::VisitLines(list, [&](std::string_view line) {
      if (!counts(line)) return true;
      if (seen++ < index) return true;
      picked = std::string(line);
      return false;
    });
  };
  auto any = [](std::string_view) { return true; };
  if (!noRepeat) {
    const std::size_t count = net::LineCount(list);
    if (count > 0) nth(Pick(count), any);
    return true;
  }
  // The pick and its reservation are one step, so two cycles in flight never
  // take the same thread.
  std::lock_guard<std::mutex> lock(repliedMutex_);
  auto free = [this](std::string_view t) { return replied_.count(t) == 0 && reserved_.count(t) == 0; };
  std::size_t openCount = 0;  // not replied yet
  std::size_t freeCount = 0;  // not replied, and taken by no cycle in flight
  net::VisitLines(list, [&](std::string_view t) {
    if (replied_.count(t) == 0) ++openCount;
    if (free(t)) ++freeCount;
    return true;
  });
  if (openCount == 0) return false;
  if (freeCount > 0) {
    nth(Pick(freeCount), free);
    reserved_.insert(picked);
  }
  return true;
}

void Bot::ReleaseThread(const std::string& thread, uint64_t run) {
  std::lock_guard<std::mutex> lock(repliedMutex_);
  if (run_.load() == run) reserved_.erase(thread);
}

void Bot::RunReplyCycle(uint64_t run, uint64_t cycle, int chain) {
  // A cycle whose run was paused (a retry started just before the pause, say),
  // one that a newer cycle has replaced, and a retry that finds the bot
  // resting send nothing.
  if (!IsCurrent(run) || resting_.load()) return;
  if (chain == 0 ? !Claim(cycle) : owner_.load() != cycle) return;
  BotState& s = state_;

  bool paused = false;
  w_.Together([&] {
    w_.SetTimerPeriod(kCountdownTimer, 0);
    w_.SetTimerPeriod(kReplyTimer, 0);
    w_.SetTimerPeriod(kGuardTimer, kGuardMs);
    w_.SetCaption(kWaitLabel, Cp("正在发帖中..."));
    paused = PutBackPause(run);
  });
  if (paused) return;

  const bool signIn = w_.IsChecked(kSignInCheck);
  if (signIn) {
    int expected = 0;
    if (s.signInState.compare_exchange_strong(expected, 1)) {
      if (IsLive(run, cycle)) {
        ApplySignInTask();
      } else {
        s.signInState = 0;  // not sent: the next run applies
      }
    }
  }

  const std::string threadText = w_.ReadText(kThreadListBox);
  const std::vector<std::string> texts = net::LineList(w_.ReadText(kReplyTextBox));
  const bool noRepeat = w_.IsChecked(kNoRepeatCheck);
  const bool randomText = w_.IsChecked(kRandomTextCheck);
  if (!IsLive(run, cycle)) return;
  std::string thread;
  if (!PickThread(threadText, noRepeat, thread)) {
    PauseBot();
    w_.SetCaption(kWaitLabel, Cp("等待时间：帖子已全部回复,已暂停"));
    w_.ShowNotice(Cp("信息："), Cp("帖子已全部回复,已暂停"));
    return;
  }
  auto release = [&] {
    if (noRepeat && !thread.empty()) ReleaseThread(thread, run);
  };
  if (thread.empty() || texts.empty()) {
    release();
    // Nothing to post (an empty list, or every thread left is being answered
    // by another cycle): try again after the interval; an empty box is named on the wait label.
    if (IsLive(run, cycle)) {
      ReArm(0);
      const bool noList = net::LineCount(threadText) == 0;
      if (noList || texts.empty()) {
        w_.SetTimerPeriod(kCountdownTimer, 0);
        w_.SetCaption(kWaitLabel, Cp(noList ? "等待时间：帖子号列表为空" : "等待时间：回复内容为空"));
      }
      PutBackPause(run);
    }
    return;
  }
  const std::string text = randomText ? texts[Pick(texts.size())] : texts[nextText_++ % texts.size()];

  // Nothing goes on the wire unless this cycle still owns a running bot.
  if (!IsLive(run, cycle)) return release();
  const forum::ReplyForm form = cfg_.readReplyForm(thread);
  auto givenUp = [&] {
    // A newer cycle took over while this one waited: what it learns now changes no count.
    LogRow(thread, text, Cp("超时已放弃"));
  };
  if (owner_.load() != cycle) {
    release();
    return givenUp();
  }
  if (!IsCurrent(run)) return release();
  if (!form.pageRead || !form.HasFormHash()) {
    // No page, or no form on it: a post could only be refused. Say so and wait for the interval.
    release();
    ErrorRow(thread, text, Cp(form.pageRead ? "帖子页面无回复表单" : "读取帖子页面失败"));
    if (IsLive(run, cycle)) {
      w_.Together([&] {
        ReArm(0);
        PutBackPause(run);
      });
    }
    return;
  }
  const forum::ReplyOutcome answer = cfg_.submitReply(cfg_.forumBase, form, text);
  if (!answer.answered) Diagnose("the reply to " + thread + " got no answer (" + answer.failure + ")");

  using forum::ReplyPhrase;
  const Statuses& st = RefusalStatus();
  const bool success = answer.Has(ReplyPhrase::kSuccess);
  if (noRepeat) {
    // A cycle of a run that has ended leaves the new run's threads alone.
    std::lock_guard<std::mutex> lock(repliedMutex_);
    if (run_.load() == run) {
      reserved_.erase(thread);
      if (success) replied_.insert(thread);
    }
  }
  if (owner_.load() != cycle) return givenUp();

  int current = 0;
  if (success) {
    if (signIn && s.signInState.load() == 1 && s.drawAttempts.load() < 5 && IsLive(run, cycle)) DrawSignInReward();
    const int total = ++s.totalCount;
    current = ++s.currentCount;
    const bool recommend = w_.IsChecked(kRecommendCheck) && IsLive(run, cycle);
    int row = 0;
    w_.Together([&] {
      w_.SetCaption(kTotalCountLabel, Cp("总共操作次数：") + std::to_string(total));
      w_.SetCaption(kCurrentCountLabel, Cp("当前操作次数：") + std::to_string(current));
      row = w_.AddLogRow(thread, text, recommend ? std::string() : Cp("回帖成功"));
    });
    if (recommend) w_.SetLogCell(row, 4, Recommend(thread, run));
  }
  auto retry = [this, run, cycle, chain] {
    // At most a few immediate retries in a chain; after that the chain waits for the interval.
    if (chain < kMaxRetryChain && IsLive(run, cycle))
      StartWorker([this, run, cycle, chain] { RunReplyCycle(run, cycle, chain + 1); });
  };
  if (answer.Has(ReplyPhrase::kUnknown)) ErrorRow(thread, text, st.unknown);
  if (answer.Has(ReplyPhrase::kTooShort)) {
    ErrorRow(thread, text, st.tooShort);
    retry();
  }
  if (answer.Has(ReplyPhrase::kNotSignedIn) && run_.load() != run) {
    // The answer of a run the user has since started afresh: logged, but it pauses nothing.
    LogRow(thread, text, st.notSignedIn);
    return;
  }
  if (answer.Has(ReplyPhrase::kNotSignedIn)) {
    PauseBot();
    ErrorRow(thread, text, st.notSignedIn);
    w_.SetCaption(kWaitLabel, Cp("等待时间：0"));
    const std::string message =
        Cp("检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料");
    // The message box waits for its OK: the notice goes first.
    w_.ShowNotice(Cp("信息："), message);
    w_.ShowMessage(Cp("信息："), message);
    return;
  }
  if (answer.Has(ReplyPhrase::kTooSoon)) ErrorRow(thread, text, st.tooSoon);
  if (answer.Has(ReplyPhrase::kClosed)) {
    ErrorRow(thread, text, st.closed);
    retry();
  }

  // A cycle that outlived a pause logs its result but does not start the bot again.
  if (IsLive(run, cycle)) {
    w_.Together([&] {
      ReArm(current);
      PutBackPause(run);
    });
  }
}

std::string Bot::Recommend(const std::string& thread, uint64_t run) {
  // The row has its reply either way; only a recommendation that went out adds 支持 to it.
  const std::string replied = Cp("回帖成功");
  if (!IsCurrent(run)) return replied;
  const forum::ReplyForm page = cfg_.readReplyForm(thread);
  if (!IsCurrent(run)) return replied;
  const forum::Recommendation sent = cfg_.sendRecommendation(cfg_.forumBase, page);
  if (sent.outcome == forum::Recommendation::Outcome::kNotSent) return replied;
  if (sent.outcome == forum::Recommendation::Outcome::kNoAnswer)
    Diagnose("the recommendation of " + thread + " got no answer (" + sent.failure + ")");
  return Cp("回帖+支持成功");
}

bool Bot::PutBackPause(uint64_t run) {
  // A cycle's window writes are separate calls, and "暂停" may come between
  // its check and its writes. Once paused, the writes are taken back; a pause
  // that comes later finds them done and stops them itself.
  if (running_.load() || run_.load() != run) return false;
  w_.SetTimerPeriod(kReplyTimer, 0);
  w_.SetTimerPeriod(kCountdownTimer, 0);
  w_.SetTimerPeriod(kGuardTimer, 0);
  w_.SetTimerPeriod(kAccountTimer, 0);
  SayPaused();
  return true;
}

void Bot::SayPaused() {
  w_.SetCaption(kWaitLabel, Cp("等待时间：已暂停"));
  w_.SetCaption(kWindow, Cp("Vantrel - 已暂停"));
}

void Bot::ReArm(int successes) {
  BotState& s = state_;
  w_.SetCaption(kWindow, Cp("Vantrel ") + makerHost_ + Cp("- 启动中"));
  w_.SetTimerPeriod(kGuardTimer, 0);
  const int interval = IntervalSeconds();
  s.countdownSeconds = interval;
  w_.SetTimerPeriod(kReplyTimer, SecondsToMs(interval));
  w_.SetTimerPeriod(kCountdownTimer, 1000);
  // The rest follows the success whose count equals the setting's text, even
  // when another cycle has counted on since.
  if (successes > 0 && std::to_string(successes) == w_.ReadText(kRestAfterBox)) {
    resting_ = true;
    w_.SetTimerPeriod(kRestTimer, SecondsToMs(net::IntValue(w_.ReadText(kRestLengthBox))));
    w_.SetTimerPeriod(kReplyTimer, 0);
    s.countdownSeconds = 0;
    w_.SetTimerPeriod(kCountdownTimer, 0);
    w_.SetTimerPeriod(kAccountTimer, 0);
    s.currentCount = 0;
    w_.SetCaption(kWindow, Cp("Vantrel ") + makerHost_ + Cp(" - 休息中"));
    w_.SetCaption(kWaitLabel, Cp("等待时间：休息中"));
  }
}

}  // namespace vantrel::bot
