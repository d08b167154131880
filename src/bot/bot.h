#pragma once

#include "bot/window_port.h"
#include "forum/operations.h"
#include "forum/reply.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::bot {

// The integers that the window's thread and the workers share.
struct BotState {
  std::atomic<int> totalCount{0};    // successful replies since start was pressed
  std::atomic<int> currentCount{0};  // since start or since the last rest began
  std::atomic<int> errorCount{0};
  std::atomic<int> countdownSeconds{0};
  std::atomic<int> signInState{0};  // 0 not applied, 1 applied, 2 reward drawn; once per program run
  std::atomic<int> drawAttempts{0};
};

// What the bot needs from the world; the defaults are the real forum calls,
// real threads' sleep and the real clock. Tests replace what is slow.
struct BotConfig {
  std::string forumBase;
  std::string makerSite;
  std::function<forum::ReplyForm(std::string_view thread)> readReplyForm;
  std::function<forum::ReplyOutcome(std::string_view base, const forum::ReplyForm& form, std::string_view text)>
      submitReply;
  // A recommendation's second request, with what its own read of the thread page gave.
  std::function<forum::Recommendation(std::string_view base, const forum::ReplyForm& page)> sendRecommendation;
  std::function<forum::TaskResult(std::string_view base)> applySignInTask;
  std::function<forum::TaskResult(std::string_view base)> drawSignInReward;
  std::function<forum::AccountPanel(std::string_view base)> readAccountPanel;
  std::function<void(int ms)> pause;    // a plain wait on the calling thread
  std::function<uint64_t()> clockSeed;  // the clock the random picks are seeded from

  static BotConfig Real(std::string forumBase, std::string makerSite);
};

// The bot's run control: the start and pause buttons, the reply cycle and the
// tick handlers of its timers. Its state is the timers' periods, its counters
// and sign-in state, and whether the user has it running. A new bot starts
// with every count at 0.
class Bot {
 public:
  Bot(WindowPort& window, BotConfig config);

  void StartBot();  // "启动"
  void PauseBot();  // "暂停", and when the forum says the user is not signed in

  void OnReplyTick();
  void OnCountdownTick();
  void OnGuardTick();
  void OnRestTick();
  void OnAccountInfoTick();

  // Fills the account panel's five labels from the forum's credit page,
  // after the configured one-second pause.
  void RefreshAccountPanel();

  // The program's creation handler starts each program run with the daily
  // sign-in task not yet applied for.
  void ResetSignInTask();

  const BotState& state() const { return state_; }

  // One reply attempt. `run` names the start it belongs to, `cycle` the
  // reply tick (immediate retries keep their tick's), `chain` counts the
  // retries before it. The newest cycle owns the bot: an older one still
  // under way sends nothing more and its late answer counts for nothing.
  void RunReplyCycle(uint64_t run, uint64_t cycle, int chain);

  // Handlers by control name, for the window to bind.
  std::vector<std::pair<std::string, std::function<void()>>> TimerHandlers();
  std::vector<std::pair<std::string, std::function<void()>>> ClickHandlers();

  static constexpr int kMaxRetryChain = 3;
  static constexpr int kGuardMs = 6000;
  static constexpr std::size_t kMaxPanelValue = 48;  // bytes of a scraped value an account label shows

 private:
  bool IsCurrent(uint64_t run) const;
  bool IsLive(uint64_t run, uint64_t cycle) const;
  bool Claim(uint64_t cycle);
  int IntervalSeconds();
  int SecondsToMs(int seconds) const;
  void RefreshAccountPanelFor(uint64_t run);
  // Threads of the list that 回帖不重复 still allows; `reserve` is then taken
  // from them for this cycle's post. False when every thread has its reply.
  bool PickThread(std::string_view list, bool noRepeat, std::string& picked);
  void ReleaseThread(const std::string& thread, uint64_t run);
  void LogRow(const std::string& address, const std::string& content, const std::string& status);
  void ErrorRow(const std::string& thread, const std::string& text, const std::string& status);
  void ApplySignInTask();
  void DrawSignInReward();
  // The status of a success row with 每帖点[支持]: the thread page is read
  // again and the recommendation sent, each only while the run is current and running.
  std::string Recommend(const std::string& thread, uint64_t run);
  // `successes`: the current count this cycle's success made, 0 without one.
  void ReArm(int successes);
  // After a cycle wrote timers or labels: true when its run was paused
  // meanwhile, and the pause's state is put back.
  bool PutBackPause(uint64_t run);
  void SayPaused();
  std::size_t Pick(std::size_t count);

  WindowPort& w_;
  BotConfig cfg_;
  std::string makerHost_;
  BotState state_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> run_{0};
  std::atomic<uint64_t> cycles_{0};  // reply ticks so far
  std::atomic<uint64_t> owner_{0};   // the cycle that owns the bot
  std::atomic<bool> resting_{false};
  std::atomic<uint64_t> seedOffset_{0};
  std::atomic<uint64_t> nextText_{0};
  std::mutex repliedMutex_;
  std::set<std::string, std::less<>> replied_;   // threads answered in this run
  std::set<std::string, std::less<>> reserved_;  // threads a cycle is posting to now
};

}  // namespace vantrel::bot
