// The end signals through the platform layer, on Linux: the first one is
// handed over once, on a thread of its own, even when it came before there
// was a handler.
#include "platform/end_signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

TEST(PlatformEndSignals, TheFirstEndIsHandedOverOnceEvenWhenItCameFirst) {
  ASSERT_TRUE(vantrel::platform::CatchEndSignals());
  std::raise(SIGTERM);  // before any handler: it waits, and the process goes on
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::atomic<int> ends{0};
  vantrel::platform::OnEndSignal([&] { ++ends; });
  EXPECT_EQ(ends.load(), 1);  // handed over as the handler came
  std::raise(SIGINT);
  std::raise(SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ends.load(), 1);  // the program ends once
  vantrel::platform::OnEndSignal({});
}

}  // namespace
