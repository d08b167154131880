#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vantrel::bot {

// The run's random picks: each seeded afresh from the given clock, with a
// running offset that keeps two picks within one clock tick apart. Any thread.
class RandomPick {
 public:
  explicit RandomPick(std::function<uint64_t()> seed) : seed_(std::move(seed)) {}
  // A number from 0 to count - 1; count is above 0.
  std::size_t operator()(std::size_t count);

 private:
  std::function<uint64_t()> seed_;
  std::atomic<uint64_t> offset_{0};
};

}  // namespace vantrel::bot
