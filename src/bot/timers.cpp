#include "bot/timers.h"

namespace vantrel::bot {

void Timers::Set(BotTimer timer, int ms) {
  Timer& t = timers_[Index(timer)];
  if (ms <= 0) {
    if (t.period != 0) ++t.generation;
    t.period = 0;
    return;
  }
  if (t.period == ms) return;
  t.period = ms;
  ++t.generation;
  t.due = clock_.NowMs() + ms;
  Schedule(timer, t);
}

bool Timers::Due(BotTimer timer, uint64_t generation) {
  Timer& t = timers_[Index(timer)];
  if (t.generation != generation || t.period <= 0) return false;
  const int64_t now = clock_.NowMs();
  t.due = t.due + t.period > now ? t.due + t.period : now + t.period;
  Schedule(timer, t);
  return true;
}

void Timers::Schedule(BotTimer timer, const Timer& t) {
  clock_.At(t.due, [handler = handler_, timer, generation = t.generation] { handler(timer, generation); });
}

}  // namespace vantrel::bot
