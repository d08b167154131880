#include "files/thread_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::files {
namespace {

// Thread numbers lie in [kFirstTid, kLastTid]; both ends are always listed.
constexpr std::uint32_t kFirstTid = 2295529;
constexpr std::uint32_t kLastTid = 4219374;
// Listing pages 201..440 of the forum, of which 322 and 323 are missing; every
// page contributes kPerPage threads.
constexpr int kFirstPage = 201;
constexpr int kLastPage = 440;
constexpr std::array<int, 2> kMissingPages = {322, 323};
constexpr std::size_t kPerPage = 43;
constexpr std::size_t kPages = kLastPage - kFirstPage + 1 - kMissingPages.size();
constexpr std::size_t kLines = kPages * kPerPage;
static_assert(kLines == 10234);

constexpr std::string_view kPath = "/forum.php?mod=viewthread&tid=";
constexpr std::string_view kPageKey = "&extra=page%3D";
constexpr std::string_view kSeparator = "\r\n";

// splitmix64: fully specified, so the list does not depend on the standard
// library's distributions, which differ between implementations.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n). The modulo bias is below 2^-40 for the ranges used
  // here and, unlike rejection, keeps one draw per call.
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }

 private:
  std::uint64_t state_;
};

constexpr std::uint64_t kSeed = 0x56414E5452454C31ULL;

// Writes `value` as exactly `width` decimal digits (zero-padded) at `out`.
char* PutDigits(char* out, std::uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

char* Put(char* out, std::string_view text) {
  for (char c : text) *out++ = c;
  return out;
}

// kLines distinct thread numbers in a scrambled order. The inner range is cut
// into equal strata with one number drawn from each, so the numbers are
// distinct without bookkeeping and spread over the whole range, as a forum's
// older threads are; a shuffle then mixes them across pages.
std::vector<std::uint32_t> ThreadNumbers(SplitMix64& rng) {
  std::vector<std::uint32_t> tids;
  tids.reserve(kLines);
  tids.push_back(kFirstTid);
  tids.push_back(kLastTid);
  constexpr std::uint64_t kInnerFirst = kFirstTid + 1;
  constexpr std::uint64_t kInnerSize = kLastTid - kFirstTid - 1;
  constexpr std::uint64_t kStrata = kLines - 2;
  for (std::uint64_t i = 0; i < kStrata; ++i) {
    const std::uint64_t lo = kInnerFirst + i * kInnerSize / kStrata;
    const std::uint64_t hi = kInnerFirst + (i + 1) * kInnerSize / kStrata;
    tids.push_back(static_cast<std::uint32_t>(lo + rng.Below(hi - lo)));
  }
  for (std::size_t i = tids.size() - 1; i > 0; --i) {
    std::swap(tids[i], tids[rng.Below(i + 1)]);
  }
  return tids;
}

}  // namespace

std::string BuiltinThreadList(std::string_view forumBase) {
  SplitMix64 rng(kSeed);
  const std::vector<std::uint32_t> tids = ThreadNumbers(rng);

  const std::size_t lineSize = forumBase.size() + kPath.size() + 7 + kPageKey.size() + 3;
  std::string list(kLines * lineSize + (kLines - 1) * kSeparator.size(), '\0');
  char* out = list.data();
  std::size_t line = 0;
  for (int page = kFirstPage; page <= kLastPage; ++page) {
    if (page == kMissingPages[0] || page == kMissingPages[1]) continue;
    for (std::size_t k = 0; k < kPerPage; ++k, ++line) {
      if (line > 0) out = Put(out, kSeparator);
      out = Put(out, forumBase);
      out = Put(out, kPath);
      out = PutDigits(out, tids[line], 7);
      out = Put(out, kPageKey);
      out = PutDigits(out, static_cast<std::uint32_t>(page), 3);
    }
  }
  return list;
}

}  // namespace vantrel::files
