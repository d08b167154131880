// The end signals through the platform layer: the first one is handed over
// once, on a thread of its own, even when it came before there was a handler.
#include "platform/end_signals.h"
#include "send_end.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using vantrel::testing::kEndKinds;
using vantrel::testing::SendEnd;

// Enough for a signal sent to have reached the platform's catcher.
constexpr std::chrono::milliseconds kArrival(200);

TEST(PlatformEndSignals, TheFirstEndIsHandedOverOnceEvenWhenItCameFirst) {
  ASSERT_TRUE(vantrel::platform::CatchEndSignals());
  ASSERT_TRUE(SendEnd(0));  // before any handler: it waits, and the process goes on
  std::this_thread::sleep_for(kArrival);
  std::atomic<int> ends{0};
  vantrel::platform::OnEndSignal([&] { ++ends; });
  EXPECT_EQ(ends.load(), 1);  // handed over as the handler came
  for (int kind = 0; kind < kEndKinds; ++kind) ASSERT_TRUE(SendEnd(kind)) << kind;
  std::this_thread::sleep_for(kArrival);
  EXPECT_EQ(ends.load(), 1);  // the program ends once
  vantrel::platform::OnEndSignal({});
}

}  // namespace
