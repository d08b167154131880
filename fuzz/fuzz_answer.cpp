// The reading of a forum's answer on arbitrary bytes: no crash, and the
// forum's words always fit a log cell: UTF-8, no control character, no blank
// at either end, at most the kept number of characters.
#include "forum/answer.h"
#include "forum/reply.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vantrel;

namespace {

void CheckWords(const std::string& words) {
  std::size_t characters = 0;
  for (const char c : words) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) std::abort();
    if ((b & 0xC0) != 0x80) ++characters;
  }
  if (characters > forum::kMaxForumWords) std::abort();
  if (!words.empty() && (words.front() == ' ' || words.back() == ' ')) std::abort();
  if (!fuzzing::IsUtf8(words)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  // As the forum's answer from a GBK page and from a UTF-8 page, and as text taken for UTF-8 whatever it holds.
  for (const bool gbkPage : {true, false}) {
    const forum::ReplyOutcome outcome = forum::ClassifyReplyAnswer(in, gbkPage);
    if (outcome.phrases != 0 && (!outcome.words.empty() || outcome.situation.situation != forum::ReplySituation::kNone))
      std::abort();
    CheckWords(outcome.words);
  }
  CheckWords(forum::ForumWords(in));
  const forum::AnswerSituation s = forum::ClassifyAnswerSituation(in);
  if (s.number < 0) std::abort();
  if (s.number != 0 && s.situation != forum::ReplySituation::kNewAccount &&
      s.situation != forum::ReplySituation::kHourlyCap)
    std::abort();
  return 0;
}
