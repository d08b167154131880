#pragma once

#include "bot/random_pick.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::bot {

// Chooses the reply text: at random, or the next of the list in order (the
// order runs on across cycles, from the first text at each start). Any thread.
class TextChooser {
 public:
  explicit TextChooser(RandomPick& random) : random_(random) {}

  void Restart() { next_ = 0; }  // in order: the first text comes next

  // A text of the non-empty list; after a refused text (`avoid`), another one when the list has another.
  std::string Choose(const std::vector<std::string>& texts, bool random, std::string_view avoid);

  // `text` when it fits; else another text that fits, one other than `avoid`
  // where the list has such a one; nothing when no text fits.
  // The message limits a refusal named (0: none named), kept for a forum whose pages state none.
  void LimitsNamed(int minChars, int maxChars);
  // The limits a page states (0: none), else the ones a refusal named.
  std::pair<int, int> Limits(int pageMin, int pageMax) const;

  std::optional<std::string> Fit(const std::vector<std::string>& texts, bool random, std::string_view avoid,
                                 const std::string& text, const std::function<bool(const std::string&)>& fits);

 private:
  RandomPick& random_;
  std::atomic<uint64_t> next_{0};
  std::atomic<int> namedMin_{0};
  std::atomic<int> namedMax_{0};
};

}  // namespace vantrel::bot
