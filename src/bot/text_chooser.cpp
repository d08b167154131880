#include "bot/text_chooser.h"

#include <algorithm>
#include <random>

namespace vantrel::bot {

std::size_t RandomPick::operator()(std::size_t count) {
  const uint64_t seed = seed_() + 0x9E3779B97F4A7C15ULL * ++offset_;
  std::mt19937_64 generator(seed);
  return static_cast<std::size_t>(generator() % count);
}

std::string TextChooser::Choose(const std::vector<std::string>& texts, bool random, std::string_view avoid) {
  const std::size_t others =
      avoid.empty() ? texts.size() : texts.size() - std::count(texts.begin(), texts.end(), avoid);
  if (others == texts.size() || others == 0)
    return random ? texts[random_(texts.size())] : texts[next_++ % texts.size()];
  if (random) {
    std::size_t index = random_(others);
    for (const std::string& t : texts) {
      if (t != avoid && index-- == 0) return t;
    }
  }
  std::string text;
  do text = texts[next_++ % texts.size()];
  while (text == avoid);
  return text;
}

void TextChooser::LimitsNamed(int minChars, int maxChars) {
  if (minChars > 0) namedMin_ = minChars;
  if (maxChars > 0) namedMax_ = maxChars;
}

std::pair<int, int> TextChooser::Limits(int pageMin, int pageMax) const {
  return {pageMin > 0 ? pageMin : namedMin_.load(), pageMax > 0 ? pageMax : namedMax_.load()};
}

std::optional<std::string> TextChooser::Fit(const std::vector<std::string>& texts, bool random, std::string_view avoid,
                                            const std::string& text,
                                            const std::function<bool(const std::string&)>& fits) {
  if (fits(text)) return text;
  std::vector<std::size_t> fitting;
  for (int pass = 0; pass < 2 && fitting.empty(); ++pass) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (fits(texts[i]) && (pass == 1 || texts[i] != avoid)) fitting.push_back(i);
    }
  }
  if (fitting.empty()) return std::nullopt;
  if (random) return texts[fitting[random_(fitting.size())]];
  // The next text in order that fits.
  const std::size_t from = static_cast<std::size_t>(next_.load() % texts.size());
  std::size_t next = fitting.front();
  for (const std::size_t i : fitting) {
    if (i >= from) {
      next = i;
      break;
    }
  }
  next_ = next + 1;
  return texts[next];
}

}  // namespace vantrel::bot
