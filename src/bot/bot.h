#pragma once

#include "bot/board_harvest.h"
#include "bot/clock.h"
#include "bot/events.h"
#include "bot/pacer.h"
#include "bot/reply_record.h"
#include "bot/settings.h"
#include "bot/sign_in_task.h"
#include "bot/text_chooser.h"
#include "bot/thread_picker.h"
#include "bot/timers.h"
#include "forum/operations.h"
#include "forum/reply.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::bot {

struct AnswerRule;
enum class AnswerStep;

// The integers that the bot's threads share; readable from any thread.
struct BotState {
  std::atomic<int> totalCount{0};    // successful replies since start was pressed
  std::atomic<int> currentCount{0};  // since start or since the last rest began
  std::atomic<int> errorCount{0};
  std::atomic<int> heldCount{0};  // replies held for moderation since start was pressed
  std::atomic<int> countdownSeconds{0};
  std::atomic<SignInState> signInState{SignInState::kNotApplied};
  std::atomic<int> drawAttempts{0};
};

// What the bot needs from the world; the defaults are the real forum calls,
// real time and real threads' sleep. Tests replace what is slow.
struct BotConfig {
  std::string forumBase;  // the forum a new bot works (Bot::SetForumBase changes it); empty: none yet
  std::function<forum::Result<forum::ReplyForm>(std::string_view thread)> readReplyForm;
  std::function<forum::Result<forum::ReplyOutcome>(std::string_view base, const forum::ReplyForm& form,
                                                   std::string_view text)>
      submitReply;
  // A recommendation's second request, with what its own read of the thread page gave.
  std::function<forum::Result<forum::Recommendation>(std::string_view base, const forum::ReplyForm& page)>
      sendRecommendation;
  std::function<forum::Result<forum::TaskResult>(std::string_view base, int taskId)> applySignInTask;
  std::function<forum::Result<forum::TaskResult>(std::string_view base, int taskId)> drawSignInReward;
  std::function<forum::Result<forum::AccountPanel>(std::string_view base)> readAccountPanel;
  // One page of one of the forum's boards, for the refill of a used-up list.
  std::function<forum::Result<forum::BoardPage>(std::string_view base, int fid, int page, forum::BoardOrder order)>
      readBoardPage;
  std::function<void(int ms)> pause;     // a plain wait on the calling thread
  std::function<uint64_t()> clockSeed;   // the clock the random picks are seeded from
  std::shared_ptr<Clock> clock;          // the bot's timers
  std::function<int64_t()> wallSeconds;  // the calendar's time (seconds since 1970): the record's dates, the day's cap
  // What the account replied to and what will never take a reply, kept
  // across runs; Real() gives one in memory, the program one on the disk.
  std::shared_ptr<ReplyRecord> record;
  // Each forum's daily sign-in task of its day, kept across runs as the record is.
  std::shared_ptr<SignInDays> signInDays;

  static BotConfig Real(std::string forumBase);
};

// The bot's run: the start and pause buttons, the reply cycle, and what it
// reports to its observer. Its parts do one job each: the thread picker, the
// text chooser, the pacer, the sign-in task and the timers on the configured
// clock; the answer table says what follows each answer of the forum. It
// reads what the user set from the settings the window last published. A new
// bot starts with every count at 0 and every timer stopped.
class Bot {
 public:
  Bot(Observer& observer, BotConfig config);
  ~Bot();
  Bot(const Bot&) = delete;
  Bot& operator=(const Bot&) = delete;

  // The window's latest settings; any thread, never waits for a cycle.
  void Publish(Settings settings);

  // The forum the bot works ("http://host[:port][/folder]", no final "/"),
  // changed while the bot does not run. Without one, 启动 starts nothing and
  // the bot sends no request.
  void SetForumBase(std::string base);
  std::string ForumBase() const;

  // Reads the published thread list for picking now rather than at the
  // first cycle: a run that starts at once (the console's) counts it in
  // its start. Any thread; it waits for no cycle but a pick under way.
  void PrepareThreads();

  void StartBot();  // "启动"
  void PauseBot();  // "暂停", and when the forum says the user is not signed in
  // The program ends: paused, the rest too; a cycle under way sends nothing more.
  void Stop();
  // A run that is to end soon: no new reply cycle starts, and the one under
  // way goes on to its end, its recommendation too (then Stop ends the run).
  void FinishRun();

  // A timer's tick, as the clock gives it when it falls due; tests may give one too.
  void OnTick(BotTimer timer);

  // Reads the account panel from the forum's credit page, after the
  // configured one-second pause, and reports it; a running bot that reads
  // there that nobody is signed in pauses and says so.
  void RefreshAccountPanel();

  // Forgets the daily sign-in task's state in memory: the next cycle takes
  // what is kept for its forum and day (another task named starts afresh).
  void ResetSignInTask();

  const BotState& state() const { return state_; }
  ReplyRecord& record() const { return *cfg_.record; }
  // A timer's period in milliseconds; 0 while it is stopped.
  int Period(BotTimer timer) const;

  // One reply attempt. `run` names the start it belongs to, `cycle` the
  // reply tick (immediate retries keep their tick's), `chain` counts the
  // retries before it, and a retry after a refused text avoids that text.
  // The newest cycle owns the bot: an older one still under way sends
  // nothing more and its late answer counts for nothing.
  void RunReplyCycle(uint64_t run, uint64_t cycle, int chain, std::string avoidText = {});

  static constexpr int kMaxRetryChain = 3;
  static constexpr int kGuardMs = 6000;
  // A new account's wait the bot sits out by itself; a longer one pauses it.
  static constexpr int kMaxNewAccountWaitMinutes = 60;
  static constexpr int kGapMarginMs = Pacer::kGapMarginMs;
  // Boards that gave no thread to reply to are read again after this long.
  static constexpr int kBoardsAgainMs = 10 * 60 * 1000;

 private:
  // One step of the run under the bot's lock: its timers, state and events
  // together. Once the lock is released, the observer hears that the step's
  // events are all in.
  class Step {
   public:
    explicit Step(Bot& bot) : bot_(bot), lock_(bot.mu_) {}
    ~Step() {
      lock_.unlock();
      bot_.obs_.StepDone();
    }
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

   private:
    Bot& bot_;
    std::unique_lock<std::mutex> lock_;
  };
  // What a cycle does next after the forum's answer.
  struct Reaction {
    enum class Kind { kGoOn, kStopped, kHoldBack } kind = Kind::kGoOn;
    int seconds = 0;  // kHoldBack: the wait before the next reply
  };
  using Picked = ThreadPicker::Picked;
  std::shared_ptr<const Settings> Latest() const;
  bool IsCurrent(uint64_t run) const;
  bool IsLive(uint64_t run, uint64_t cycle) const;
  bool Claim(uint64_t cycle);
  static int SecondsToMs(int seconds);

  // The lock held: timers, state and events as one step.
  void SetPeriod(BotTimer timer, int ms);
  void Fire(BotTimer timer, uint64_t generation);
  std::function<void()> Tick(BotTimer timer);  // returns a worker's task to start once unlocked
  void GoOnAfterGuard();                       // a cycle hung: the timers start again
  void Pause();
  // `successes`: the current count this cycle's success made, 0 without one.
  // `atLeastSeconds`: the forum holds the next reply back that long.
  void ReArm(int successes, int atLeastSeconds = 0);
  RowId AddRow(std::string address, std::string text, RowOutcome outcome, std::string words = {}, int seconds = 0);
  void CountErrorRow(const std::string& thread, const std::string& text, RowOutcome outcome, std::string words = {},
                     int seconds = 0);  // the lock held
  void ErrorRow(const std::string& thread, const std::string& text, RowOutcome outcome, std::string words = {},
                int seconds = 0);  // a step of its own

  // One reply cycle, from its claim to what follows the forum's answer:
  // which run and tick it belongs to, what the user set when it picked, and
  // the thread and text (as it goes out, and as picked from the list).
  struct Cycle {
    uint64_t run = 0;
    uint64_t cycle = 0;
    int chain = 0;
    std::string avoidText;
    bool signIn = false;
    std::shared_ptr<const Settings> settings;
    std::vector<std::string> texts;
    bool noRepeat = false;
    std::string thread;
    ThreadKey key;
    std::string text;
    std::string picked;
  };
  // The cycle's steps, in order; each false (or nothing) when the cycle ends there, its rows written.
  bool ClaimCycle(Cycle& c);      // the cycle owns the bot, and nothing holds the reply back
  void ApplyForSignIn(Cycle& c);  // the daily sign-in task, once a day and forum
  bool PickFor(Cycle& c);         // a thread, or the refill, the pause or the wait when there is none
  std::optional<forum::ReplyForm> ReadPage(Cycle& c);  // the thread's page, with a form or a notice
  // The forum's answer: to the reply sent with a text that fits, or the page's notice.
  std::optional<forum::Result<forum::ReplyOutcome>> Answer(Cycle& c, const forum::ReplyForm& form);
  bool FitText(Cycle& c, const forum::ReplyForm& form);
  void ActOn(const Cycle& c, const forum::Result<forum::ReplyOutcome>& answer);
  // The record keeps what the answer says of the thread, and the thread is free again.
  void Keep(const Cycle& c, const forum::Result<forum::ReplyOutcome>& answer);
  static bool MaybeTaken(const forum::Result<forum::ReplyOutcome>& answer);
  void Release(const Cycle& c);
  void GiveUp(const Cycle& c);
  // Takes up what the forum's answer says, in order (each fixed phrase it
  // holds, else its situation): the rows, counts, records and retries each
  // calls for. `current`: the current count a success made.
  Reaction React(const forum::ReplyOutcome& answer, const Cycle& posted, const std::function<void(std::string)>& retry,
                 int& current);
  // One rule of the answer table taken up; false when the run stopped.
  bool Follow(const AnswerRule& rule, const forum::ReplyOutcome& answer, const Cycle& posted,
              const std::function<void(std::string)>& retry, int& current, Reaction& reaction);
  // Whether a step that may not apply does, for this answer (a refusal counted on, a wait short enough).
  bool Applies(AnswerStep step, const forum::ReplyOutcome& answer);
  // A success: its counts and row, the sign-in reward, the recommendation. The current count it made.
  int Succeeded(const Cycle& posted);
  // The run stops for what the forum said: paused, the row of the posted
  // reply, the tray's notice, then the message. `posted` false: a page (a
  // thread's, the credit page) showed it and nothing was posted, so there is
  // no row, and only a running run pauses. An answer of an earlier run is
  // logged and stops nothing.
  void Halt(Notice notice, const std::string& thread, const std::string& text, uint64_t run, const std::string& words,
            bool posted = true);
  void Record(RecordKind kind, const ThreadKey& key);
  std::tm LocalNow() const;
  // What the pacer needs of the settings and of the kept record.
  static PacePolicy PolicyOf(const Settings& settings);
  PaceHistory History(const Settings& settings) const;
  // `retry`: an immediate retry, which keeps the forum's gap after the last reply sent as well.
  Pacer::Hold HoldNow(const Settings& settings, bool retry = false) const;
  // The next wait: the interval, spread as the user set, held back as HoldNow says.
  void ArmReply(const Settings& settings, int atLeastSeconds);
  // The forum named its least gap: keep to it, and say so once when the interval is shorter.
  void KeepForumGap(int seconds);

  void RefreshAccountPanelFor(uint64_t run);
  forum::AccountPanel ReadAccount();
  // The forum's host, as the record keeps its gap.
  std::string ForumHost() const;
  // What the forum's latest answer or page says of its state: in trouble
  // (a failure of the outage), or answering as it does (the outage ends).
  void ForumAnswered(const forum::Why* trouble);
  // The error row of the forum in trouble, and the words it shows.
  void CountTroubleRow(const std::string& thread, const std::string& text, const forum::Why& trouble);
  void ApplySignInTask();
  void DrawSignInReward();
  // The list is used up (or empty) and the user chose boards to refill it:
  // the read is a step of its own, with the guard and the reply timer
  // stopped; boards read just now and used up at once wait kBoardsAgainMs.
  // The lock held.
  std::function<void()> RefillFrom(uint64_t run);
  void ReadBoards(uint64_t run);
  // The list read from the boards takes the place of the used-up one; the next cycle starts at once. The lock held.
  std::function<void()> TakeList(uint64_t run, std::string list);
  // The outcome of a success row with 每帖点[支持], and the forum's words
  // where they name it: the thread page is read again and the
  // recommendation sent, each only while the run is current and running.
  RowOutcome Recommend(const std::string& thread, uint64_t run, std::string& words);

  Observer& obs_;
  BotConfig cfg_;
  BotState state_;

  mutable std::mutex settingsMu_;
  std::shared_ptr<const Settings> settings_;
  mutable std::mutex forumMu_;
  std::string forumBase_;

  // The run's state: what the user started, the timers and the events in
  // their order. Held only for short steps: never during a request or a wait.
  mutable std::mutex mu_;
  RowId lastRow_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the clock's tasks find the bot gone
  Timers timers_{*cfg_.clock, [this, alive = std::weak_ptr<int>(alive_)](BotTimer timer, uint64_t generation) {
                   if (!alive.expired()) Fire(timer, generation);
                 }};

  std::atomic<bool> running_{false};
  std::atomic<uint64_t> run_{0};
  std::atomic<uint64_t> cycles_{0};  // reply ticks so far
  std::atomic<uint64_t> owner_{0};   // the cycle that owns the bot
  std::atomic<bool> resting_{false};
  std::atomic<bool> finishing_{false};  // FinishRun: no new cycle
  RandomPick random_{[this] { return cfg_.clockSeed(); }};
  TextChooser chooser_{random_};
  SignInTask signInTask_{state_.signInState, state_.drawAttempts, *cfg_.signInDays};
  ThreadPicker picker_{*cfg_.record, random_};
  Pacer pacer_{*cfg_.clock, [this] { return cfg_.wallSeconds(); }, random_};
  // The refill: a read of the boards is under way, and whether the list was
  // read from them since the last thread picked. While the window has not
  // yet shown the read list, a publish of the list it replaced keeps the read one.
  bool readingBoards_ = false;
  bool refilledSincePick_ = false;
  std::shared_ptr<const std::string> refilled_;
  std::shared_ptr<const std::string> replaced_;
  std::atomic<int> formHashRefusals_{0};  // refusals of the form hash in a row
  std::set<int> gapsTold_;                // gaps the user was told of
};

}  // namespace vantrel::bot
