#pragma once

#include "bot/window_port.h"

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

// What the bot needs from the world; the defaults are the real forum calls,
// real threads' sleep and the real clock. Tests replace what is slow.
struct BotConfig {
  std::string forumBase;
  std::string makerSite;
  std::function<std::string(std::string_view base, std::string_view thread, std::string_view text)> postReply;
  std::function<std::string(std::string_view base, std::string_view thread)> recommendThread;
  std::function<void(WindowPort&, std::string_view base)> applySignInTask;
  std::function<void(WindowPort&, std::string_view base)> drawSignInReward;
  std::function<void(WindowPort&, std::string_view base, const std::function<void(int)>& pause)> refreshAccountPanel;
  std::function<void(int ms)> pause;    // a plain wait on the calling thread
  std::function<uint64_t()> clockSeed;  // the clock the random picks are seeded from

  static BotConfig Real(std::string forumBase, std::string makerSite);
};

// The bot's run control: the start and pause buttons, the reply cycle and the
// tick handlers of its timers. Its state is the timers' periods, the shared
// counters, and whether the user has it running.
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

  // One reply attempt. `run` names the start it belongs to; `chain` counts
  // the immediate retries before it.
  void RunReplyCycle(uint64_t run, int chain);

  // Handlers by control name, for the window to bind.
  std::vector<std::pair<std::string, std::function<void()>>> TimerHandlers();
  std::vector<std::pair<std::string, std::function<void()>>> ClickHandlers();

  static constexpr int kMaxRetryChain = 3;
  static constexpr int kGuardMs = 6000;

 private:
  bool IsCurrent(uint64_t run) const;
  int IntervalSeconds();
  void ErrorRow(const std::string& thread, const std::string& text, const std::string& status);
  void ReArm(bool restTest);
  std::size_t Pick(std::size_t count);

  WindowPort& w_;
  BotConfig cfg_;
  std::string makerHost_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> run_{0};
  std::atomic<uint64_t> seedOffset_{0};
  std::atomic<uint64_t> nextText_{0};
  std::mutex repliedMutex_;
  std::set<std::string> replied_;  // threads answered in this run
};

}  // namespace vantrel::bot
