#include "bot/bot.h"

#include "bot/answer_table.h"
#include "bot/outage.h"
#include "forum/forum_address.h"
#include "forum/reply.h"
#include "net/lines.h"
#include "net/url.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/workers.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>
#include <vector>

namespace vantrel::bot {

namespace {

// The forum's trouble that left an operation without a value; null when it answered as it does.
template <class T>
const forum::Why* TroubleIn(const forum::Result<T>& result) {
  return !result.ok() && result.why().ForumInTrouble() ? &result.why() : nullptr;
}

}  // namespace

BotConfig BotConfig::Real(std::string forumBase) {
  BotConfig c;
  c.forumBase = std::move(forumBase);
  c.readReplyForm = [](std::string_view t) { return forum::ReadReplyForm(t); };
  c.submitReply = [](std::string_view b, const forum::ReplyForm& f, std::string_view x) {
    return forum::SubmitReply(b, f, x);
  };
  c.sendRecommendation = [](std::string_view b, const forum::ReplyForm& p) { return forum::SendRecommendation(b, p); };
  c.applySignInTask = [](std::string_view b, int task) { return forum::ApplySignInTask(b, task); };
  c.drawSignInReward = [](std::string_view b, int task) { return forum::DrawSignInReward(b, task); };
  c.readAccountPanel = [](std::string_view b) { return forum::ReadAccountPanel(b); };
  c.readBoardPage = [](std::string_view b, int fid, int page, forum::BoardOrder order) {
    return forum::ReadBoardPage(b, fid, page, order);
  };
  c.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  c.clockSeed = [] { return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()); };
  c.clock = std::make_shared<SteadyClock>();
  c.wallSeconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
  c.record = std::make_shared<ReplyRecord>();
  c.signInDays = std::make_shared<SignInDays>();
  return c;
}

namespace {

// What a test left out, the program's own.
BotConfig WithDefaults(BotConfig config) {
  if (!config.record) config.record = std::make_shared<ReplyRecord>();
  if (!config.signInDays) config.signInDays = std::make_shared<SignInDays>();
  if (!config.wallSeconds) config.wallSeconds = [] { return static_cast<int64_t>(std::time(nullptr)); };
  return config;
}

}  // namespace

Bot::Bot(Observer& observer, BotConfig config)
    : obs_(observer),
      cfg_(WithDefaults(std::move(config))),
      settings_(std::make_shared<const Settings>()),
      forumBase_(cfg_.forumBase) {}

Bot::~Bot() {
  // Ticks still queued on the clock find the bot gone; a clock of the bot's
  // own stops here, after the tick it may be running.
  {
    std::lock_guard lock(mu_);
    alive_.reset();
  }
  cfg_.clock.reset();
}

void Bot::Publish(Settings settings) {
  std::lock_guard lock(settingsMu_);
  if (refilled_) {
    // The window has not shown the list read from the boards yet: the list it replaced stays replaced.
    if (settings.threads == replaced_ || *settings.threads == *replaced_) {
      settings.threads = refilled_;
    } else {
      refilled_.reset();
      replaced_.reset();
    }
  }
  auto latest = std::make_shared<const Settings>(std::move(settings));
  // Another task named: the next cycle applies for it, as for a new program run.
  if (latest->signInTask != settings_->signInTask) ResetSignInTask();
  settings_ = std::move(latest);
}

std::shared_ptr<const Settings> Bot::Latest() const {
  std::lock_guard lock(settingsMu_);
  return settings_;
}

bool Bot::IsCurrent(uint64_t run) const { return running_.load() && run_.load() == run; }

bool Bot::IsLive(uint64_t run, uint64_t cycle) const { return IsCurrent(run) && owner_.load() == cycle; }

bool Bot::Claim(uint64_t cycle) {
  uint64_t owner = owner_.load();
  while (owner < cycle && !owner_.compare_exchange_weak(owner, cycle)) {
  }
  return owner_.load() == cycle;
}

int Bot::SecondsToMs(int seconds) {
  // A period beyond what a timer holds waits as long as a timer can.
  const long long ms = 1000LL * seconds;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

int Bot::Period(BotTimer timer) const {
  std::lock_guard lock(mu_);
  return timers_.Period(timer);
}

// Timers ----------------------------------------------------------------------

void Bot::SetPeriod(BotTimer timer, int ms) { timers_.Set(timer, ms); }

void Bot::Fire(BotTimer timer, uint64_t generation) {
  std::function<void()> work;
  {
    Step step(*this);
    if (!alive_ || !timers_.Due(timer, generation)) return;
    work = Tick(timer);
  }
  if (work) platform::StartWorker(std::move(work));
}

std::function<void()> Bot::Tick(BotTimer timer) {
  switch (timer) {
    case BotTimer::kReply: {
      if (!running_) return {};
      const uint64_t run = run_.load();
      const uint64_t cycle = ++cycles_;
      return [this, run, cycle] { RunReplyCycle(run, cycle, 0); };
    }
    case BotTimer::kCountdown: {
      const int left = --state_.countdownSeconds;
      obs_.WaitChanged({WaitStatus::kCountdown, left});
      return {};
    }
    case BotTimer::kGuard:
      GoOnAfterGuard();
      return {};
    case BotTimer::kRest:
      SetPeriod(BotTimer::kRest, 0);
      resting_ = false;
      // A rest that ends after a pause leaves the bot paused.
      if (!running_) return {};
      SetPeriod(BotTimer::kReply, SecondsToMs(Latest()->intervalSeconds));
      obs_.CaptionChanged(RunCaption::kGoingOn);
      return {};
    case BotTimer::kAccount: {
      if (!running_) return {};
      const uint64_t run = run_.load();
      return [this, run] { RefreshAccountPanelFor(run); };
    }
    case BotTimer::kBoards:
      SetPeriod(BotTimer::kBoards, 0);
      if (!running_) return {};
      refilledSincePick_ = false;
      return RefillFrom(run_.load());
  }
  return {};
}

void Bot::OnTick(BotTimer timer) {
  std::function<void()> work;
  {
    Step step(*this);
    work = Tick(timer);
  }
  if (work) platform::StartWorker(std::move(work));
}

void Bot::GoOnAfterGuard() {
  // A tick queued just before a pause restarts nothing.
  if (!running_) return;
  // The guard has done its job once it has started the timers again; the
  // next cycle arms it afresh, so every cycle gets its full six seconds.
  SetPeriod(BotTimer::kGuard, 0);
  obs_.CaptionChanged(RunCaption::kGoingOn);
  const int interval = Latest()->intervalSeconds;
  state_.countdownSeconds = interval;
  SetPeriod(BotTimer::kReply, SecondsToMs(interval));
  SetPeriod(BotTimer::kCountdown, 1000);
}

// Start and pause -----------------------------------------------------------

void Bot::PrepareThreads() { picker_.Prepare(Latest()->threads, ForumHost()); }

void Bot::StartBot() {
  uint64_t run = 0;
  {
    Step step(*this);
    // The start button is off while the bot runs; without a forum there is nothing to start.
    if (running_ || ForumBase().empty()) return;
    BotState& s = state_;
    s.totalCount = 0;
    s.currentCount = 0;
    s.errorCount = 0;
    s.heldCount = 0;
    formHashRefusals_ = 0;
    // From here on, a cycle of the run before cannot touch this run's threads.
    run = ++run_;
    picker_.StartRun(run);
    chooser_.Restart();
    resting_ = false;
    readingBoards_ = false;
    refilledSincePick_ = false;
    pacer_.Restart();  // 启动 starts afresh
    running_ = true;
    obs_.RunningChanged(true);
    const std::shared_ptr<const Settings> settings = Latest();
    SetPeriod(BotTimer::kReply, SecondsToMs(settings->intervalSeconds));
    s.countdownSeconds = settings->intervalSeconds;
    SetPeriod(BotTimer::kCountdown, 1000);
    SetPeriod(BotTimer::kAccount, SecondsToMs(settings->accountIntervalSeconds));
  }
  platform::StartWorker([this, run] { RefreshAccountPanelFor(run); });
}

void Bot::PauseBot() {
  Step step(*this);
  const bool wasRunning = running_;
  Pause();
  if (wasRunning) obs_.RunEnded({RunEnd::kPaused});
}

void Bot::Stop() {
  Step step(*this);
  const bool wasRunning = running_ || resting_;
  Pause();
  SetPeriod(BotTimer::kRest, 0);
  resting_ = false;
  if (wasRunning) obs_.RunEnded({RunEnd::kPaused});
}

void Bot::FinishRun() { finishing_ = true; }

void Bot::Pause() {
  running_ = false;
  state_.countdownSeconds = 0;
  SetPeriod(BotTimer::kReply, 0);
  SetPeriod(BotTimer::kCountdown, 0);
  SetPeriod(BotTimer::kAccount, 0);
  SetPeriod(BotTimer::kGuard, 0);
  SetPeriod(BotTimer::kBoards, 0);
  obs_.RunningChanged(false);
  // Whatever the bot was doing (posting, resting), it is paused now.
  obs_.WaitChanged({WaitStatus::kPaused});
  obs_.CaptionChanged(RunCaption::kPaused);
}

void Bot::ReArm(int successes, int atLeastSeconds) {
  BotState& s = state_;
  const std::shared_ptr<const Settings> settings = Latest();
  obs_.CaptionChanged(RunCaption::kCycleDone);
  SetPeriod(BotTimer::kGuard, 0);
  ArmReply(*settings, atLeastSeconds);
  // The rest follows the success whose count reaches the setting, even when
  // another cycle has counted on since.
  if (successes > 0 && successes == settings->restAfter) {
    resting_ = true;
    SetPeriod(BotTimer::kRest, SecondsToMs(settings->restSeconds));
    SetPeriod(BotTimer::kReply, 0);
    s.countdownSeconds = 0;
    SetPeriod(BotTimer::kCountdown, 0);
    SetPeriod(BotTimer::kAccount, 0);
    s.currentCount = 0;
    obs_.CaptionChanged(RunCaption::kResting);
    obs_.WaitChanged({WaitStatus::kResting});
  }
}

void Bot::ArmReply(const Settings& settings, int atLeastSeconds) {
  const std::optional<Pacer::Wait> wait = pacer_.Next(PolicyOf(settings), History(settings), atLeastSeconds);
  if (!wait) {
    // A stopped reply timer stays stopped: an interval of 0 means no more replies until it is set.
    state_.countdownSeconds = settings.intervalSeconds;
    SetPeriod(BotTimer::kReply, 0);
    SetPeriod(BotTimer::kCountdown, 1000);
    return;
  }
  state_.countdownSeconds = wait->seconds;
  SetPeriod(BotTimer::kReply, SecondsToMs(wait->seconds));
  if (wait->dailyCap) {
    // Nothing more today: the next reply comes after midnight, and the label says why instead of counting.
    SetPeriod(BotTimer::kCountdown, 0);
    obs_.WaitChanged({WaitStatus::kDailyCap});
    obs_.CaptionChanged(RunCaption::kDailyCap);
    obs_.RunEnded({RunEnd::kDailyCap});
    return;
  }
  SetPeriod(BotTimer::kCountdown, 1000);
  // The forum is down, or lets no reply through for a while: the countdown shows the whole wait, the caption why.
  if (wait->outage || atLeastSeconds > 0) {
    obs_.WaitChanged({WaitStatus::kCountdown, wait->seconds});
    obs_.CaptionChanged(wait->outage ? RunCaption::kForumDown : RunCaption::kHeldBack);
  }
}

PacePolicy Bot::PolicyOf(const Settings& settings) {
  return {settings.intervalSeconds, settings.spreadPercent, settings.dailyCap};
}

PaceHistory Bot::History(const Settings& settings) const {
  const std::string host = ForumHost();
  PaceHistory history{cfg_.record->ForumGap(host), cfg_.record->LastReplyAt(host), 0};
  if (settings.dailyCap > 0) history.repliesToday = cfg_.record->RepliesOn(LocalNow());
  return history;
}

Pacer::Hold Bot::HoldNow(const Settings& settings, bool retry) const {
  return pacer_.HoldNow(PolicyOf(settings), History(settings), retry);
}

std::string Bot::ForumHost() const { return forum::ForumKeyOfBase(ForumBase()); }

void Bot::SetForumBase(std::string base) {
  std::lock_guard lock(forumMu_);
  forumBase_ = std::move(base);
}

std::string Bot::ForumBase() const {
  std::lock_guard lock(forumMu_);
  return forumBase_;
}

std::tm Bot::LocalNow() const { return platform::LocalTime(static_cast<std::time_t>(cfg_.wallSeconds())); }

void Bot::KeepForumGap(int seconds) {
  seconds = std::clamp(seconds, 1, 86400);
  pacer_.GapNamed(seconds);
  // Kept for the forum's host, so that the next run starts at its pace.
  const std::string failure = cfg_.record->SetForumGap(ForumHost(), seconds, LocalNow());
  if (!failure.empty()) platform::Diagnose("the forum's gap was not kept on the disk (" + failure + ")");
  Step step(*this);
  // Told once for each gap the forum names, and only when the interval would post sooner.
  if (Latest()->intervalSeconds * 1000 < seconds * 1000 + kGapMarginMs && gapsTold_.insert(seconds).second)
    obs_.Notify({Notice::kForumPace, {}, seconds});
}

// Rows ------------------------------------------------------------------------

RowId Bot::AddRow(std::string address, std::string text, RowOutcome outcome, std::string words, int seconds) {
  const RowId row = ++lastRow_;
  obs_.RowAdded(row, LogRow{std::move(address), std::move(text), outcome, std::move(words), seconds});
  return row;
}

void Bot::CountErrorRow(const std::string& thread, const std::string& text, RowOutcome outcome, std::string words,
                        int seconds) {
  obs_.ErrorCountChanged(++state_.errorCount);
  AddRow(thread, text, outcome, std::move(words), seconds);
}

void Bot::ErrorRow(const std::string& thread, const std::string& text, RowOutcome outcome, std::string words,
                   int seconds) {
  Step step(*this);
  CountErrorRow(thread, text, outcome, std::move(words), seconds);
}

// The account panel ---------------------------------------------------------

void Bot::RefreshAccountPanelFor(uint64_t run) {
  // A worker that starts after a pause asks the forum nothing, and neither does one while the forum is down.
  if (!IsCurrent(run)) return;
  if (pacer_.ForumDown()) return;
  if (ReadAccount().signedOut) Halt(Notice::kNotSignedIn, {}, {}, run, {}, false);
}

void Bot::RefreshAccountPanel() {
  if (ForumBase().empty()) return;  // no forum yet: nothing is asked of any
  const uint64_t run = run_.load();
  if (ReadAccount().signedOut) Halt(Notice::kNotSignedIn, {}, {}, run, {}, false);
}

forum::AccountPanel Bot::ReadAccount() {
  {
    Step step(*this);
    obs_.AccountReading();
  }
  const forum::Result<forum::AccountPanel> read = cfg_.readAccountPanel(ForumBase());
  // No credit page shows as one without the values.
  const forum::AccountPanel panel = read.ok() ? read.value() : forum::AccountPanel();
  if (cfg_.pause) cfg_.pause(1000);
  Step step(*this);
  obs_.AccountRead(panel);
  return panel;
}

// The daily sign-in task --------------------------------------------------

void Bot::ResetSignInTask() { signInTask_.Reset(); }

void Bot::ApplySignInTask() {
  const std::optional<SignInTask::Row> row = signInTask_.Applied(cfg_.applySignInTask(ForumBase(), signInTask_.Task()));
  if (!row) return;
  Step step(*this);
  AddRow(forum::SignInTaskAddress(ForumBase()), "", row->outcome, row->words);
}

void Bot::DrawSignInReward() {
  const std::optional<SignInTask::Row> row = signInTask_.Drawn(cfg_.drawSignInReward(ForumBase(), signInTask_.Task()));
  if (!row) return;
  Step step(*this);
  AddRow(forum::SignInTaskAddress(ForumBase()), "", row->outcome, row->words);
}

// The reply cycle -----------------------------------------------------------

void Bot::ForumAnswered(const forum::Why* trouble) {
  if (trouble == nullptr) {
    pacer_.Recovered();
  } else if (pacer_.Failed(trouble->retryAfterSeconds)) {
    platform::Diagnose("the forum is in trouble: its next requests wait, the longer the longer it lasts");
  }
}

void Bot::CountTroubleRow(const std::string& thread, const std::string& text, const forum::Why& trouble) {
  // The forum's words name its trouble; of no answer, the row says all there is.
  if (trouble.kind == forum::Why::Kind::kForumError) {
    CountErrorRow(thread, text, RowOutcome::kForumError, trouble.words);
  } else {
    CountErrorRow(thread, text, RowOutcome::kUnreachable);
  }
}

RowOutcome Bot::Recommend(const std::string& thread, uint64_t run, std::string& words) {
  // The row has its reply either way; 支持 joins it as the forum answered the recommendation.
  if (!IsCurrent(run)) return RowOutcome::kReplied;
  const forum::Result<forum::ReplyForm> page = cfg_.readReplyForm(thread);
  // A page that never came gives nothing to send.
  if (!IsCurrent(run) || !page.ok()) return RowOutcome::kReplied;
  const forum::Result<forum::Recommendation> result = cfg_.sendRecommendation(ForumBase(), page.value());
  using R = forum::Recommendation;
  if (!result.ok()) {
    platform::Diagnose("the recommendation of " + thread + " got no answer (" + result.why().words + ")");
    return RowOutcome::kNotRecommended;
  }
  const R& sent = result.value();
  if (sent.outcome == R::Outcome::kNotSent) return RowOutcome::kReplied;
  if (sent.verdict == R::Verdict::kCounted) return RowOutcome::kRepliedAndRecommended;
  words = sent.words;
  return sent.verdict == R::Verdict::kBefore ? RowOutcome::kRecommendedBefore : RowOutcome::kNotRecommended;
}

std::function<void()> Bot::RefillFrom(uint64_t run) {
  SetPeriod(BotTimer::kGuard, 0);
  SetPeriod(BotTimer::kReply, 0);
  SetPeriod(BotTimer::kCountdown, 0);
  state_.countdownSeconds = 0;
  if (readingBoards_) return {};
  if (refilledSincePick_) {
    // Read just now and used up at once: the boards have nothing new yet.
    SetPeriod(BotTimer::kBoards, kBoardsAgainMs);
    obs_.WaitChanged({WaitStatus::kWaitingForThreads});
    return {};
  }
  readingBoards_ = true;
  obs_.WaitChanged({WaitStatus::kReadingBoards});
  return [this, run] { ReadBoards(run); };
}

void Bot::ReadBoards(uint64_t run) {
  const std::shared_ptr<const Settings> settings = Latest();
  // A pause ends the read at its next wait; the wait is cut in short slices so that it ends soon.
  auto pause = [this, run](int ms) {
    for (int waited = 0; waited < ms && IsCurrent(run); waited += kCancelSliceMs) {
      if (cfg_.pause) cfg_.pause(std::min(kCancelSliceMs, ms - waited));
    }
    return IsCurrent(run);
  };
  const ThreadPicker::Refill read =
      picker_.ReadBoards(ForumBase(), ChoiceOf(settings->boards), settings->noRepeat, cfg_.readBoardPage, pause);
  const Harvest& harvest = read.harvest;
  // A read the forum's trouble left empty is a failed attempt like any other; boards that gave threads end it.
  const bool failed = harvest.addresses.empty() && read.trouble && !harvest.cancelled;
  if (failed) {
    ForumAnswered(&*read.trouble);
  } else if (!harvest.addresses.empty()) {
    ForumAnswered(nullptr);
  }
  std::function<void()> next;
  {
    Step step(*this);
    // A read that outlived its run leaves the next run's state alone (its start clears it).
    if (!IsCurrent(run)) return;
    readingBoards_ = false;
    if (harvest.cancelled) return;
    if (failed) {
      // One row and one error; the next read comes with the next cycle, once the outage's wait is out.
      CountTroubleRow(read.troubleAddress, "", *read.trouble);
      ReArm(0);
      return;
    }
    if (harvest.addresses.empty()) {
      // Nothing to reply to on the boards now: they are read again in a while, and the run waits for new threads.
      SetPeriod(BotTimer::kBoards, kBoardsAgainMs);
      obs_.WaitChanged({WaitStatus::kWaitingForThreads});
      return;
    }
    next = TakeList(run, ListOf(harvest));
  }
  platform::StartWorker(std::move(next));
}

std::function<void()> Bot::TakeList(uint64_t run, std::string list) {
  auto read = std::make_shared<const std::string>(std::move(list));
  {
    std::lock_guard lock(settingsMu_);
    auto latest = std::make_shared<Settings>(*settings_);
    replaced_ = latest->threads;
    latest->threads = read;
    refilled_ = read;
    settings_ = std::move(latest);
  }
  refilledSincePick_ = true;
  obs_.ThreadListRead(*read);
  // The next reply goes out at once, as far as the forum's gap allows.
  const uint64_t cycle = ++cycles_;
  return [this, run, cycle] { RunReplyCycle(run, cycle, 0); };
}

void Bot::RunReplyCycle(uint64_t run, uint64_t cycle, int chain, std::string avoidText) {
  Cycle c;
  c.run = run;
  c.cycle = cycle;
  c.chain = chain;
  c.avoidText = std::move(avoidText);
  if (!ClaimCycle(c)) return;
  ApplyForSignIn(c);
  if (!PickFor(c)) return;
  c.text = chooser_.Choose(c.texts, c.settings->randomText, c.avoidText);
  c.picked = c.text;
  // Nothing goes on the wire unless this cycle still owns a running bot.
  if (!IsLive(run, cycle)) return Release(c);
  const std::optional<forum::ReplyForm> form = ReadPage(c);
  if (!form) return;
  const std::optional<forum::Result<forum::ReplyOutcome>> answer = Answer(c, *form);
  if (answer) ActOn(c, *answer);
}

bool Bot::ClaimCycle(Cycle& c) {
  // A cycle whose run was paused (a retry started just before the pause, say),
  // one that a newer cycle has replaced, and a retry that finds the bot
  // resting send nothing.
  if (!IsCurrent(c.run) || resting_.load() || finishing_.load()) return false;
  if (c.chain == 0 ? !Claim(c.cycle) : owner_.load() != c.cycle) return false;
  Step step(*this);
  if (!IsCurrent(c.run)) return false;  // paused since the check above
  if (const Pacer::Hold hold = HoldNow(*Latest(), c.chain > 0); hold.ms > 0) {
    // Too soon after the last reply the forum took, or the day's cap is reached: nothing goes out now.
    // A retry waits out the forum's gap; anything else waits for its interval as always.
    SetPeriod(BotTimer::kReply, 0);
    ReArm(0, c.chain > 0 && !hold.dailyCap ? (hold.ms + 999) / 1000 : 0);
    return false;
  }
  SetPeriod(BotTimer::kCountdown, 0);
  SetPeriod(BotTimer::kReply, 0);
  SetPeriod(BotTimer::kGuard, kGuardMs);
  obs_.WaitChanged({WaitStatus::kPosting});
  return true;
}

void Bot::ApplyForSignIn(Cycle& c) {
  const std::shared_ptr<const Settings> settings = Latest();
  c.signIn = settings->signIn;
  if (!c.signIn) return;
  signInTask_.Take(ForumHost(), DayText(LocalNow()), settings->signInTask);
  // While the forum is down the task waits: it is applied for once the forum answers.
  if (pacer_.ForumDown()) return;
  if (!signInTask_.Claim()) return;
  if (IsLive(c.run, c.cycle)) {
    ApplySignInTask();
  } else {
    signInTask_.Unclaim();  // not sent: the next run applies
  }
}

bool Bot::PickFor(Cycle& c) {
  // What the user set now: the lists, and how to pick from them.
  c.settings = Latest();
  const std::string_view threadText = *c.settings->threads;
  c.texts = net::LineList(*c.settings->replyTexts);
  c.noRepeat = c.settings->noRepeat;
  if (!IsLive(c.run, c.cycle)) return false;
  const bool refill = c.settings->boards.refill && !c.settings->boards.boards.empty();
  ThreadPicker::Pick pick = picker_.Next(c.settings->threads, ForumHost(), c.noRepeat);
  c.thread = std::move(pick.thread);
  c.key = std::move(pick.key);
  // The list is used up, or empty: with boards to read, they give the next list; else the run pauses or waits.
  const bool usedUp = pick.picked != Picked::kThread || (c.thread.empty() && net::LineCount(threadText) == 0);
  if (usedUp && refill) {
    std::function<void()> read;
    {
      Step step(*this);
      if (IsLive(c.run, c.cycle)) read = RefillFrom(c.run);
    }
    if (read) platform::StartWorker(std::move(read));
    return false;
  }
  Step step(*this);
  if (pick.picked != Picked::kThread) {
    if (IsCurrent(c.run)) {
      const bool all = pick.picked == Picked::kAllReplied;
      Pause();
      obs_.WaitChanged({all ? WaitStatus::kAllReplied : WaitStatus::kNoThreadLeft});
      obs_.RunEnded(
          {all ? RunEnd::kAllReplied : RunEnd::kNoThreadLeft, {all ? Notice::kAllReplied : Notice::kNoThreadLeft, {}}});
    }
    return false;
  }
  if (c.thread.empty() || c.texts.empty()) {
    // Nothing to post (an empty list, or every thread left is being answered
    // by another cycle): try again after the interval; an empty box is named on the wait label.
    Release(c);
    if (IsLive(c.run, c.cycle)) {
      ReArm(0);
      const bool noList = net::LineCount(threadText) == 0;
      if (noList || c.texts.empty()) {
        SetPeriod(BotTimer::kCountdown, 0);
        obs_.WaitChanged({noList ? WaitStatus::kNoThreads : WaitStatus::kNoTexts});
        obs_.RunEnded({noList ? RunEnd::kNoThreads : RunEnd::kNoTexts});
      }
    }
    return false;
  }
  refilledSincePick_ = false;  // the list read last gave a thread
  return true;
}

void Bot::Release(const Cycle& c) {
  if (c.noRepeat && !c.thread.empty()) picker_.Release(c.key, c.run);
}

void Bot::GiveUp(const Cycle& c) {
  // A newer cycle took over while this one waited: what it learns now changes no count.
  Step step(*this);
  AddRow(c.thread, c.text, RowOutcome::kGivenUp);
}

namespace {

// A page that says why it cannot be answered: that is the forum's answer, and nothing is posted.
bool SaysWhyNot(const forum::ReplyForm& form) {
  using S = forum::ReplySituation;
  const S notice = form.notice.situation;
  return notice == S::kBanned || notice == S::kThreadGone || notice == S::kNoRight || notice == S::kThreadClosed;
}

}  // namespace

std::optional<forum::ReplyForm> Bot::ReadPage(Cycle& c) {
  const forum::Result<forum::ReplyForm> read = cfg_.readReplyForm(c.thread);
  // The page is the forum's word on whether it is in trouble, for whichever cycle read it.
  const forum::Why* trouble = TroubleIn(read);
  ForumAnswered(trouble);
  const bool owner = owner_.load() == c.cycle;
  if (!owner || !IsCurrent(c.run)) {
    Release(c);
    if (!owner) GiveUp(c);
    return std::nullopt;
  }
  // A guest's page: nothing was posted, so no row; the run pauses as for a refused reply.
  if (read.ok() && read->notice.situation == forum::ReplySituation::kSignedOut) {
    Release(c);
    Halt(Notice::kNotSignedIn, c.thread, c.text, c.run, {}, false);
    return std::nullopt;
  }
  if (read.ok() && (SaysWhyNot(read.value()) || read->Sendable())) return read.value();
  // No page, or no form on it: a post could only be refused. Say so and wait for the interval;
  // of the forum's trouble, one row and one error, and the next attempt waits it out.
  Release(c);
  Step step(*this);
  if (trouble != nullptr) {
    CountTroubleRow(c.thread, c.text, *trouble);
  } else {
    CountErrorRow(c.thread, c.text, read.ok() ? RowOutcome::kNoReplyForm : RowOutcome::kNoThreadPage);
  }
  if (IsLive(c.run, c.cycle)) ReArm(0);
  return std::nullopt;
}

std::optional<forum::Result<forum::ReplyOutcome>> Bot::Answer(Cycle& c, const forum::ReplyForm& form) {
  if (SaysWhyNot(form)) {
    forum::ReplyOutcome said;
    said.situation = form.notice;
    said.words = form.noticeWords;
    return said;
  }
  if (!FitText(c, form)) return std::nullopt;
  forum::Result<forum::ReplyOutcome> answer = cfg_.submitReply(ForumBase(), form, c.text);
  ForumAnswered(TroubleIn(answer));
  // The rows show the text as it went out; a retry avoids the text as picked.
  const std::string sent = answer.ok() ? answer->sent : forum::SentText(c.text, form.gbk);
  if (answer.ok()) {
    chooser_.LimitsNamed(answer->minChars, answer->maxChars);
    pacer_.Answered();
  } else {
    platform::Diagnose("the reply to " + c.thread + " got no answer (" + answer.why().words + ")");
  }
  if (!sent.empty()) c.text = sent;
  return answer;
}

bool Bot::FitText(Cycle& c, const forum::ReplyForm& form) {
  // The forum's message limits, as its page states them or a refusal named them: a text
  // outside them would only be refused. Another text goes instead; none left, the run pauses.
  const auto limits = chooser_.Limits(form.minChars, form.maxChars);
  const int minChars = limits.first;
  const int maxChars = limits.second;
  if (minChars <= 0 && maxChars <= 0) return true;
  const std::optional<std::string> fitting =
      chooser_.Fit(c.texts, c.settings->randomText, c.avoidText, c.text,
                   [&](const std::string& t) { return forum::FitsMessageLimits(t, form.gbk, minChars, maxChars); });
  if (fitting) {
    c.text = c.picked = *fitting;
    return true;
  }
  Release(c);
  Step step(*this);
  if (IsCurrent(c.run)) {
    Pause();
    obs_.WaitChanged({WaitStatus::kNoTextFits});
    obs_.RunEnded({RunEnd::kNoTextFits, {Notice::kNoTextFits, {}}});
  }
  return false;
}

void Bot::ActOn(const Cycle& c, const forum::Result<forum::ReplyOutcome>& answer) {
  Keep(c, answer);
  if (owner_.load() != c.cycle) return GiveUp(c);
  if (!answer.ok()) {
    Step step(*this);
    if (MaybeTaken(answer)) {
      AddRow(c.thread, c.text, RowOutcome::kMaybeSent);
    } else if (answer.why().ForumInTrouble()) {
      CountTroubleRow(c.thread, c.text, answer.why());
    } else {
      // Refused before it went out, or an answer that says nothing to the form: the row says no answer came.
      CountErrorRow(c.thread, c.text, RowOutcome::kNoAnswer, answer.why().words);
    }
    if (IsLive(c.run, c.cycle)) ReArm(0);
    return;
  }
  auto retry = [this, run = c.run, cycle = c.cycle, chain = c.chain](std::string avoid = {}) {
    // At most a few immediate retries in a chain; after that the chain waits for the interval.
    if (chain < kMaxRetryChain && IsLive(run, cycle))
      platform::StartWorker(
          [this, run, cycle, chain, avoid = std::move(avoid)] { RunReplyCycle(run, cycle, chain + 1, avoid); });
  };
  int current = 0;
  const Reaction reaction = React(answer.value(), c, retry, current);
  if (reaction.kind == Reaction::Kind::kStopped) return;
  // A cycle that outlived a pause logs its result but does not start the bot again.
  Step step(*this);
  if (!IsLive(c.run, c.cycle)) return;
  ReArm(current, reaction.kind == Reaction::Kind::kHoldBack ? reaction.seconds : 0);
}

bool Bot::MaybeTaken(const forum::Result<forum::ReplyOutcome>& answer) {
  // The reply went out and no whole answer came: the forum may have taken it.
  using K = forum::Why::Kind;
  return !answer.ok() && answer.why().afterSending &&
         (answer.why().kind == K::kUnreachable || answer.why().kind == K::kFailed);
}

void Bot::Keep(const Cycle& c, const forum::Result<forum::ReplyOutcome>& answer) {
  // A reply that may have been taken is never sent again.
  if (MaybeTaken(answer) && c.noRepeat) Record(RecordKind::kReplied, c.key);
  const bool success = answer.ok() && answer->Has(forum::ReplyPhrase::kSuccess);
  const bool held =
      answer.ok() && answer->phrases == 0 && answer->situation.situation == forum::ReplySituation::kHeldForModeration;
  // Kept the moment the answer is in, before the thread is free for another pick. A reply
  // held for moderation is a reply to the thread all the same.
  if (success || held) Record(success ? RecordKind::kReplied : RecordKind::kHeld, c.key);
  // A cycle of a run that has ended leaves the new run's threads alone.
  if (c.noRepeat) picker_.Release(c.key, c.run);
}

// The forum's answer ---------------------------------------------------------

Bot::Reaction Bot::React(const forum::ReplyOutcome& answer, const Cycle& posted,
                         const std::function<void(std::string)>& retry, int& current) {
  Reaction reaction;
  for (const AnswerRule* rule : RulesFor(answer)) {
    // Only the forum's refusal of a form hash counts on towards a stop; anything else it answers ends the run of them.
    if (!Has(*rule, AnswerStep::kRetryOnce)) formHashRefusals_ = 0;
    if (!Follow(*rule, answer, posted, retry, current, reaction)) return {Reaction::Kind::kStopped};
  }
  return reaction;
}

bool Bot::Applies(AnswerStep step, const forum::ReplyOutcome& answer) {
  switch (step) {
    case AnswerStep::kRetryOnce:
      // Once may be a stale page; the retry reads a fresh one. Twice in a row, the forum means it.
      return ++formHashRefusals_ < 2;
    case AnswerStep::kWaitMinutes: {
      // The forum counts from the registration: waiting the whole time from now is enough.
      const int minutes = answer.situation.number;
      return minutes > 0 && minutes <= kMaxNewAccountWaitMinutes;
    }
    default:
      return true;
  }
}

bool Bot::Follow(const AnswerRule& rule, const forum::ReplyOutcome& answer, const Cycle& posted,
                 const std::function<void(std::string)>& retry, int& current, Reaction& reaction) {
  const std::string words = rule.words ? answer.words : std::string();
  bool rowDone = false;
  auto row = [&] {
    if (rowDone) return;
    rowDone = true;
    ErrorRow(posted.thread, posted.text, rule.status, words,
             Has(rule, AnswerStep::kKeepGap) ? answer.minGapSeconds : 0);
  };
  for (const AnswerStep step : rule.steps) {
    const bool conditional = step == AnswerStep::kRetryOnce || step == AnswerStep::kWaitMinutes;
    if (step == AnswerStep::kNone || (conditional && !Applies(step, answer))) continue;
    switch (step) {
      case AnswerStep::kRecordThread:
        Record(rule.record, posted.key);
        continue;
      case AnswerStep::kCountSuccess:
        current = Succeeded(posted);
        return true;
      case AnswerStep::kCountHeld: {
        Step held(*this);
        pacer_.Accepted();
        obs_.HeldCountChanged(++state_.heldCount);
        AddRow(posted.thread, posted.text, rule.status, words);
        return true;
      }
      case AnswerStep::kPause:
        Halt(rule.notice, posted.thread, posted.text, posted.run, words);
        return false;
      default:
        break;
    }
    row();
    if (step == AnswerStep::kKeepGap && answer.minGapSeconds > 0) KeepForumGap(answer.minGapSeconds);
    if (step == AnswerStep::kRetry || step == AnswerStep::kRetryOnce) retry({});
    if (step == AnswerStep::kRetryOtherText) retry(posted.picked);
    if (step == AnswerStep::kWaitMinutes) reaction = {Reaction::Kind::kHoldBack, answer.situation.number * 60 + 1};
    if (step == AnswerStep::kWaitHourly)
      reaction = {Reaction::Kind::kHoldBack, pacer_.HourlyCapWait(answer.situation.number)};
    return true;
  }
  row();
  return true;
}

int Bot::Succeeded(const Cycle& posted) {
  if (posted.signIn && signInTask_.DrawDue() && IsLive(posted.run, posted.cycle)) DrawSignInReward();
  RowId row = 0;
  bool recommend = false;
  int current = 0;
  {
    Step step(*this);
    const int total = ++state_.totalCount;
    current = ++state_.currentCount;
    pacer_.Accepted();
    recommend = Latest()->recommend && IsLive(posted.run, posted.cycle);
    obs_.SuccessCountsChanged(total, current);
    row = AddRow(posted.thread, posted.text, recommend ? RowOutcome::kPending : RowOutcome::kReplied);
  }
  if (recommend) {
    std::string words;
    const RowOutcome outcome = Recommend(posted.thread, posted.run, words);
    Step step(*this);
    obs_.RowFinished(row, outcome, words);
  }
  return current;
}

void Bot::Halt(Notice notice, const std::string& thread, const std::string& text, uint64_t run,
               const std::string& words, bool posted) {
  const RowOutcome outcome = notice == Notice::kNotSignedIn ? RowOutcome::kNotSignedIn : RowOutcome::kForumRefused;
  {
    Step step(*this);
    if (!posted && !IsCurrent(run)) return;  // paused already: by the user, or by an earlier sign of it
    if (run_.load() != run) {
      // The answer of a run the user has since started afresh: logged, but it pauses nothing.
      AddRow(thread, text, outcome, words);
      return;
    }
    Pause();
    if (posted) CountErrorRow(thread, text, outcome, words);
    // Signed out, the wait label reads 0 rather than paused.
    if (notice == Notice::kNotSignedIn) obs_.WaitChanged({WaitStatus::kCountdown, 0});
    // Queued with the pause, so no worker waits for the user.
    obs_.RunEnded({notice == Notice::kNotSignedIn ? RunEnd::kNotSignedIn : RunEnd::kForumStopped, {notice, words}});
  }
}

void Bot::Record(RecordKind kind, const ThreadKey& key) {
  const std::string failure = cfg_.record->Add(kind, key, LocalNow());
  if (!failure.empty())
    platform::Diagnose("the reply record was not kept on the disk (" + failure + "); it holds for this run");
}

}  // namespace vantrel::bot
