/*
 * Builds the process's one BotState on the first call, then returns it.
 */
#include "bot/state.h"

namespace vantrel::bot {
BotState& State() {
  static BotState state;
  return state;
}
}  // namespace vantrel::bot
