#pragma once

// The practice forum's boards: fixed data, so that tests of a board reader
// take the thread numbers from here instead of copying them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::practice {

// Threads on one page of a board's list, pinned ones included.
inline constexpr int kThreadsPerPage = 20;

struct Board {
  std::string fid;
  std::string name;
  std::string gid;       // the category: forum.php?gid=N
  std::string category;  // its name
  std::string description;
  bool membersOnly = false;  // missing from a guest's front page; its list refuses a guest
  // Pinned threads, listed first on page 1 only, in this order in both orders.
  std::vector<std::string> pinned;
  // The other threads in the default order, newest reply first.
  std::vector<std::string> byLastReply;
  // The same threads newest first (filter=author&orderby=dateline).
  std::vector<std::string> byNewThread;

  size_t ThreadCount() const { return pinned.size() + byLastReply.size(); }
  int Pages() const;  // at least 1
  // The thread numbers of a page (1 to Pages()) as it lists them; empty past the last page.
  std::vector<std::string> PageThreads(int page, bool newestThreadFirst) const;
};

// In the front page's order; categories in the order of their first board.
const std::vector<Board>& Boards();
const Board* BoardByFid(std::string_view fid);
// The board whose list holds the thread; nullptr for any other thread number.
const Board* BoardOfThread(std::string_view tid);

// When a board's thread was started and last replied to (seconds since the
// epoch); the lists are sorted by these.
int64_t ThreadPostedAt(std::string_view tid);
int64_t ThreadLastReplyAt(std::string_view tid);

}  // namespace vantrel::practice
