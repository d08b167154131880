/*
 * Builds four fixed boards from a compact layout table and hands them out by fid or by thread
 * number. Thread numbers, list orders and times are computed from that table and the number
 * itself, with no clock or random source, so each run gives the same lists. Boards() builds its
 * list once, on the first call; the time functions read the table directly, because they already
 * run while that list is being sorted.
 */
#include "forum_boards.h"

#include <algorithm>
#include <array>

#include "forum_text.h"

namespace vantrel::practice {
namespace {

// The thread ranges must not overlap, because LayoutOfThread returns the first match, and a thread
// number may not be longer than six digits.
struct BoardLayout {
  const char* fid;
  const char* name;
  const char* gid;
  const char* category;
  const char* description;
  bool membersOnly;
  int firstTid;  // the board holds firstTid .. firstTid + threads - 1
  int threads;
  int pinned;  // the board's oldest threads are its pinned ones
};

// The names of boards 2, 36 and 41 are the ones thread pages have always
// shown in their breadcrumbs.
constexpr std::array<BoardLayout, 4> kBoards = {{
    {"2", "综合讨论", "1", "综合交流", "大家随便聊聊，文明发言", false, 2001, 45, 2},
    {"36", "新手求助", "1", "综合交流", "新人有问题请在这里提问", false, 3601, 30, 1},
    {"41", "攻略心得", "40", "游戏天地", "分享你的攻略与心得", false, 4101, 12, 1},
    {"45", "会员专区", "40", "游戏天地", "仅限会员访问", true, 4501, 8, 1},
}};

constexpr int64_t kFirstThreadAt = 1733000000;  // 2024-11-30, before the thread pages' posttime
constexpr int64_t kThreadSpacing = 5400;
constexpr int64_t kReplySpread = 21 * 24 * 3600;

const BoardLayout* LayoutOfThread(std::string_view tid) {
  // The length limit keeps std::stoi within int, so a seven-digit number belongs to no board.
  if (!text::AllDigits(tid) || tid.size() > 6) return nullptr;
  const int n = std::stoi(std::string(tid));
  for (const BoardLayout& b : kBoards) {
    if (n >= b.firstTid && n < b.firstTid + b.threads) return &b;
  }
  return nullptr;
}

std::vector<Board> MakeBoards() {
  std::vector<Board> boards;
  for (const BoardLayout& s : kBoards) {
    Board b{s.fid, s.name, s.gid, s.category, s.description, s.membersOnly, {}, {}, {}};
    for (int i = 0; i < s.threads; ++i) {
      const std::string tid = std::to_string(s.firstTid + i);
      (i < s.pinned ? b.pinned : b.byNewThread).push_back(tid);
    }
    // Later numbers are newer threads.
    std::reverse(b.byNewThread.begin(), b.byNewThread.end());
    // Starting from newest-first lets the stable sort leave threads with equal reply times in that
    // order.
    b.byLastReply = b.byNewThread;
    std::stable_sort(b.byLastReply.begin(), b.byLastReply.end(), [](const std::string& x, const std::string& y) {
      return ThreadLastReplyAt(x) > ThreadLastReplyAt(y);
    });
    boards.push_back(std::move(b));
  }
  return boards;
}

}  // namespace

int Board::Pages() const {
  const size_t n = ThreadCount();
  return n == 0 ? 1 : static_cast<int>((n + kThreadsPerPage - 1) / kThreadsPerPage);
}

std::vector<std::string> Board::PageThreads(int page, bool newestThreadFirst) const {
  if (page < 1 || page > Pages()) return {};
  const std::vector<std::string>& others = newestThreadFirst ? byNewThread : byLastReply;
  std::vector<std::string> out;
  if (page == 1) out = pinned;
  // Page 1 gives the pinned threads their places; the later pages follow on.
  const size_t firstOnPage1 = kThreadsPerPage - std::min<size_t>(pinned.size(), kThreadsPerPage);
  // Board 2 has 2 pinned and 43 other threads: page 1 takes others 0 to 17, page 2 takes 18 to 37,
  // page 3 takes 38 to 42.
  const size_t start = page == 1 ? 0 : firstOnPage1 + static_cast<size_t>(page - 2) * kThreadsPerPage;
  const size_t end = std::min(others.size(), page == 1 ? firstOnPage1 : start + kThreadsPerPage);
  for (size_t i = start; i < end; ++i) out.push_back(others[i]);
  return out;
}

const std::vector<Board>& Boards() {
  static const std::vector<Board> boards = MakeBoards();
  return boards;
}

const Board* BoardByFid(std::string_view fid) {
  for (const Board& b : Boards()) {
    if (b.fid == fid) return &b;
  }
  return nullptr;
}

const Board* BoardOfThread(std::string_view tid) {
  const BoardLayout* layout = LayoutOfThread(tid);
  return layout ? BoardByFid(layout->fid) : nullptr;
}

int64_t ThreadPostedAt(std::string_view tid) {
  const BoardLayout* layout = LayoutOfThread(tid);
  if (!layout) return kFirstThreadAt;
  const int index = std::stoi(std::string(tid)) - layout->firstTid;
  // Thread 2003 on board 2 has index 2: 1733000000 + 10800 + 194 = 1733010994.
  return kFirstThreadAt + index * kThreadSpacing + std::stoi(layout->fid) * 97;
}

int64_t ThreadLastReplyAt(std::string_view tid) {
  // The hash depends on the number alone, so the time is repeatable; it lies at least 600 seconds
  // after the start.
  return ThreadPostedAt(tid) + 600 + text::Fnv1a("last reply of " + std::string(tid)) % kReplySpread;
}

}  // namespace vantrel::practice
