// The process's memory through the platform layer, on Linux and on Windows.
#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(PlatformMemory, WhatTheProcessTouchesCountsAndGivingBackIsSafe) {
  const std::size_t before = vantrel::platform::AnonymousResidentBytes();
  ASSERT_GT(before, 0u);
  constexpr std::size_t kBlock = 64u << 20;
  auto block = std::make_unique<char[]>(kBlock);
  std::memset(block.get(), 1, kBlock);  // touched: resident, the process's own
  const std::size_t holding = vantrel::platform::AnonymousResidentBytes();
  EXPECT_GE(holding, before + kBlock / 2) << before << " then " << holding;
  EXPECT_EQ(block[kBlock - 1], 1);
  block.reset();
  vantrel::platform::GiveBackFreedMemory();
  EXPECT_GT(vantrel::platform::AnonymousResidentBytes(), 0u);
}

}  // namespace
