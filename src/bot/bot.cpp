#include "bot/bot.h"

#include "bot/state.h"
#include "bot/workers.h"
#include "forum/operations.h"
#include "forum/reply.h"
#include "net/text.h"
#include "net/url.h"

#include <chrono>
#include <random>
#include <thread>

namespace vantrel::bot {

using forum::Cp;

namespace {

constexpr std::string_view kReplyTimer = "时钟1";
constexpr std::string_view kCountdown = "时钟_等待时间倒计时";
constexpr std::string_view kGuard = "时钟_防卡死";
constexpr std::string_view kRest = "时钟_休息";
constexpr std::string_view kAccountInfo = "时钟_取用户信息";
constexpr std::string_view kWaitLabel = "标签12";

struct Phrases {
  std::string success = Cp("回复发布成功");
  std::string unknown = Cp("无知错误");
  std::string tooShort = Cp("您的帖子小于 10 个字符的限制");
  std::string notSignedIn = Cp("您尚未登录或完善用户资料");
  std::string tooSoon = Cp("您两次发表间隔少于");
  std::string tooSoonStatus = Cp("您两次发表间隔少于20秒");
  std::string closed = Cp("本主题已关闭");
};

const Phrases& P() {
  static const Phrases phrases;
  return phrases;
}

bool Has(const std::string& answer, const std::string& phrase) { return net::FindText(answer, phrase) != -1; }

}  // namespace

BotConfig BotConfig::Real(std::string forumBase, std::string makerSite) {
  BotConfig c;
  c.forumBase = std::move(forumBase);
  c.makerSite = std::move(makerSite);
  c.postReply = [](std::string_view b, std::string_view t, std::string_view x) { return forum::PostReply(b, t, x); };
  c.recommendThread = [](std::string_view b, std::string_view t) { return forum::RecommendThread(b, t); };
  c.applySignInTask = [](WindowPort& w, std::string_view b) { forum::ApplySignInTask(w, b); };
  c.drawSignInReward = [](WindowPort& w, std::string_view b) { forum::DrawSignInReward(w, b); };
  c.refreshAccountPanel = [](WindowPort& w, std::string_view b, const std::function<void(int)>& p) {
    forum::RefreshAccountPanel(w, b, p);
  };
  c.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  c.clockSeed = [] { return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()); };
  return c;
}

Bot::Bot(WindowPort& window, BotConfig config)
    : w_(window), cfg_(std::move(config)), makerHost_(net::UrlHost(cfg_.makerSite, false)) {}

bool Bot::IsCurrent(uint64_t run) const { return running_.load() && run_.load() == run; }

int Bot::IntervalSeconds() { return net::IntValue(w_.ReadText("编辑框1")); }

std::vector<std::pair<std::string, std::function<void()>>> Bot::TimerHandlers() {
  return {
      {std::string(kReplyTimer), [this] { OnReplyTick(); }},
      {std::string(kCountdown), [this] { OnCountdownTick(); }},
      {std::string(kGuard), [this] { OnGuardTick(); }},
      {std::string(kRest), [this] { OnRestTick(); }},
      {std::string(kAccountInfo), [this] { OnAccountInfoTick(); }},
  };
}

std::vector<std::pair<std::string, std::function<void()>>> Bot::ClickHandlers() {
  return {{"按钮1", [this] { StartBot(); }}, {"按钮2", [this] { PauseBot(); }}};
}

void Bot::StartBot() {
  BotState& s = State();
  s.totalCount = 0;
  s.currentCount = 0;
  s.errorCount = 0;
  {
    std::lock_guard<std::mutex> lock(repliedMutex_);
    replied_.clear();
  }
  nextText_ = 0;
  ++run_;
  running_ = true;
  w_.SetEnabled("按钮1", false);
  w_.SetEnabled("按钮2", true);
  const int interval = IntervalSeconds();
  w_.SetTimerPeriod(kReplyTimer, 1000 * interval);
  s.countdownSeconds = interval;
  w_.SetTimerPeriod(kCountdown, 1000);
  w_.SetTimerPeriod(kAccountInfo, 1000 * net::IntValue(w_.ReadText("编辑框6")));
  StartWorker([this] { cfg_.refreshAccountPanel(w_, cfg_.forumBase, cfg_.pause); });
}

void Bot::PauseBot() {
  running_ = false;
  w_.SetTimerPeriod(kReplyTimer, 0);
  State().countdownSeconds = 0;
  w_.SetTimerPeriod(kCountdown, 0);
  w_.SetTimerPeriod(kAccountInfo, 0);
  w_.SetTimerPeriod(kGuard, 0);
  w_.SetEnabled("按钮1", true);
  w_.SetEnabled("按钮2", false);
}

void Bot::OnReplyTick() {
  if (!running_) return;
  const uint64_t run = run_.load();
  StartWorker([this, run] { RunReplyCycle(run, 0); });
}

void Bot::OnCountdownTick() {
  const int left = --State().countdownSeconds;
  w_.SetCaption(kWaitLabel, Cp("等待时间：") + std::to_string(left));
}

void Bot::OnGuardTick() {
  w_.SetCaption(WindowPort::kWindow, Cp("Vantrel - 启动中"));
  const int interval = IntervalSeconds();
  State().countdownSeconds = interval;
  w_.SetTimerPeriod(kReplyTimer, 1000 * interval);
  w_.SetTimerPeriod(kCountdown, 1000);
}

void Bot::OnRestTick() {
  w_.SetTimerPeriod(kRest, 0);
  // A rest that ends after a pause leaves the bot paused.
  if (!running_) return;
  w_.SetTimerPeriod(kReplyTimer, 1000 * IntervalSeconds());
  w_.SetCaption(WindowPort::kWindow, Cp("Vantrel - 启动中"));
}

void Bot::OnAccountInfoTick() {
  if (!running_) return;
  StartWorker([this] { cfg_.refreshAccountPanel(w_, cfg_.forumBase, cfg_.pause); });
}

std::size_t Bot::Pick(std::size_t count) {
  // Seeded afresh from the clock for every pick; the running offset keeps two
  // picks within one clock tick apart.
  const uint64_t seed = cfg_.clockSeed() + 0x9E3779B97F4A7C15ULL * ++seedOffset_;
  std::mt19937_64 generator(seed);
  return static_cast<std::size_t>(generator() % count);
}

void Bot::ErrorRow(const std::string& thread, const std::string& text, const std::string& status) {
  const int errors = ++State().errorCount;
  w_.SetCaption("标签18", Cp("错误次数：") + std::to_string(errors));
  const int row = w_.AddLogRow();
  w_.SetLogCell(row, 2, thread);
  w_.SetLogCell(row, 3, text);
  w_.SetLogCell(row, 4, status);
}

void Bot::RunReplyCycle(uint64_t run, int chain) {
  // A cycle whose run was paused (a retry started just before the pause, say) sends nothing.
  if (!IsCurrent(run)) return;
  BotState& s = State();

  w_.SetTimerPeriod(kCountdown, 0);
  w_.SetTimerPeriod(kReplyTimer, 0);
  w_.SetTimerPeriod(kGuard, kGuardMs);
  w_.SetCaption(kWaitLabel, Cp("正在发帖中..."));

  const bool signIn = w_.IsChecked("选择框4");
  if (signIn) {
    int expected = 0;
    if (s.signInState.compare_exchange_strong(expected, 1)) cfg_.applySignInTask(w_, cfg_.forumBase);
  }

  std::vector<std::string> threads = net::LineList(w_.ReadText("编辑框5"));
  const std::vector<std::string> texts = net::LineList(w_.ReadText("编辑框7"));
  const bool noRepeat = w_.IsChecked("选择框1");
  const bool randomText = w_.IsChecked("选择框2");
  const bool hadThreads = !threads.empty();
  if (noRepeat) {
    std::lock_guard<std::mutex> lock(repliedMutex_);
    std::erase_if(threads, [this](const std::string& t) { return replied_.count(t) != 0; });
  }
  if (hadThreads && threads.empty()) {
    PauseBot();
    w_.SetCaption(kWaitLabel, Cp("等待时间：帖子已全部回复,已暂停"));
    return;
  }
  if (threads.empty() || texts.empty()) {
    // Nothing to post: try again after the interval; the wait label says why.
    if (IsCurrent(run)) {
      ReArm(false);
      w_.SetTimerPeriod(kCountdown, 0);
      w_.SetCaption(kWaitLabel, Cp(threads.empty() ? "等待时间：帖子号列表为空" : "等待时间：回复内容为空"));
    }
    return;
  }
  const std::string thread = threads[Pick(threads.size())];
  const std::string text = randomText ? texts[Pick(texts.size())] : texts[nextText_++ % texts.size()];

  if (!IsCurrent(run)) return;
  const std::string answer = cfg_.postReply(cfg_.forumBase, thread, text);

  const Phrases& p = P();
  if (Has(answer, p.success)) {
    if (signIn && s.signInState.load() == 1 && s.drawAttempts.load() < 5) cfg_.drawSignInReward(w_, cfg_.forumBase);
    const int total = ++s.totalCount;
    w_.SetCaption("标签10", Cp("总共操作次数：") + std::to_string(total));
    const int current = ++s.currentCount;
    w_.SetCaption("标签9", Cp("当前操作次数：") + std::to_string(current));
    const int row = w_.AddLogRow();
    w_.SetLogCell(row, 2, thread);
    w_.SetLogCell(row, 3, text);
    std::string status = Cp("回帖成功");
    if (w_.IsChecked("选择框3") && IsCurrent(run)) {
      cfg_.recommendThread(cfg_.forumBase, thread);
      status = Cp("回帖+支持成功");
    }
    w_.SetLogCell(row, 4, status);
    if (noRepeat) {
      std::lock_guard<std::mutex> lock(repliedMutex_);
      replied_.insert(thread);
    }
  }
  auto retry = [this, run, chain] {
    // At most a few immediate retries in a chain; after that the chain waits for the interval.
    if (chain < kMaxRetryChain && IsCurrent(run)) StartWorker([this, run, chain] { RunReplyCycle(run, chain + 1); });
  };
  if (Has(answer, p.unknown)) ErrorRow(thread, text, p.unknown);
  if (Has(answer, p.tooShort)) {
    ErrorRow(thread, text, p.tooShort);
    retry();
  }
  if (Has(answer, p.notSignedIn)) {
    PauseBot();
    ErrorRow(thread, text, p.notSignedIn);
    w_.SetCaption(kWaitLabel, Cp("等待时间：0"));
    w_.ShowMessage(Cp("信息："),
                   Cp("检测到[您尚未登录或完善用户资料]\r\n1.请你在右边论坛登录\r\n2.请检查一下论坛是否完善资料"));
    return;
  }
  if (Has(answer, p.tooSoon)) ErrorRow(thread, text, p.tooSoonStatus);
  if (Has(answer, p.closed)) {
    ErrorRow(thread, text, p.closed);
    retry();
  }

  // A cycle that outlived a pause logs its result but does not start the bot again.
  if (IsCurrent(run)) ReArm(true);
}

void Bot::ReArm(bool restTest) {
  BotState& s = State();
  w_.SetCaption(WindowPort::kWindow, Cp("Vantrel ") + makerHost_ + Cp("- 启动中"));
  w_.SetTimerPeriod(kGuard, 0);
  const int interval = IntervalSeconds();
  s.countdownSeconds = interval;
  w_.SetTimerPeriod(kReplyTimer, 1000 * interval);
  w_.SetTimerPeriod(kCountdown, 1000);
  if (restTest && std::to_string(s.currentCount.load()) == w_.ReadText("编辑框3")) {
    w_.SetTimerPeriod(kRest, 1000 * net::IntValue(w_.ReadText("编辑框4")));
    w_.SetTimerPeriod(kReplyTimer, 0);
    s.countdownSeconds = 0;
    w_.SetTimerPeriod(kCountdown, 0);
    w_.SetTimerPeriod(kAccountInfo, 0);
    s.currentCount = 0;
    w_.SetCaption(WindowPort::kWindow, Cp("Vantrel ") + makerHost_ + Cp(" - 休息中"));
    w_.SetCaption(kWaitLabel, Cp("等待时间：休息中"));
  }
}

}  // namespace vantrel::bot
