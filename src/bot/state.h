#pragma once

#include <atomic>

namespace vantrel::bot {

// Process-wide integers shared by the window's thread and the workers.
struct BotState {
  std::atomic<int> totalCount{0};    // successful replies since start was pressed
  std::atomic<int> currentCount{0};  // since start or since the last rest began
  std::atomic<int> errorCount{0};
  std::atomic<int> countdownSeconds{0};
  std::atomic<int> signInState{0};  // 0 not applied, 1 applied, 2 reward drawn
  std::atomic<int> drawAttempts{0};
};

BotState& State();

}  // namespace vantrel::bot
