#pragma once

#include "bot/reply_record.h"
#include "bot/settings.h"
#include "forum/boards.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The thread list read from the forum's boards: the one loop behind the
// window's 读取版块 and the bot's refill. It reads the pages one at a time
// through hooks, so that the window, the bot and the tests each give it
// their own pages, waits and progress.
namespace vantrel::bot {

// Which boards, and how deep into each, the user chose.
struct BoardChoice {
  std::vector<int> boards;  // forum board numbers, read in this order
  int pages = 2;            // pages of each board: 1 to 10 (others are brought into that range)
  forum::BoardOrder order = forum::BoardOrder::kNewestReply;
  bool pinned = false;  // keep the boards' pinned threads too
};
inline constexpr int kMaxBoardPages = 10;

struct HarvestHooks {
  // One page of a board (1-based).
  std::function<forum::Result<forum::BoardPage>(int fid, int page)> readPage;
  // Waits `ms`; false when the read was cancelled, which ends the harvest at once.
  std::function<bool(int ms)> pause;
  // After each page: pages read, and the most there could be in all (it
  // shrinks as pagers show boards shorter than the choice). May be empty.
  std::function<void(int done, int total)> progress;
};

struct Harvest {
  std::vector<std::string> addresses;  // the threads kept, in the boards' order, each once
  int found = 0;                       // distinct threads seen, the kept and the skipped
  int skippedPinned = 0;               // pinned, when the choice leaves them out
  int skippedNeverAgain = 0;           // the record says they never take a reply (closed, gone, barred)
  int skippedReplied = 0;              // with 回帖不重复: the account replied to them
  int duplicates = 0;                  // rows of a thread seen before (another page, board or address form)
  // Each board that could not be read to its end: its number and why (the
  // forum's words, or why the page gave nothing). The other boards are read on.
  std::vector<std::pair<int, std::string>> failures;
  bool cancelled = false;  // a pause was cancelled: the harvest ended there
};

// The choice as the user's settings keep it.
BoardChoice ChoiceOf(const BoardSettings& settings);
// The threads kept, as a thread list: "\r\n" between them, none after the last.
std::string ListOf(const Harvest& harvest);

// The gap between two requests to the forum.
inline constexpr int kBoardPagePauseMs = 1000;

// Reads each chosen board in order, pages 1 to the lesser of choice.pages and
// the board's page count, one page at a time with pause(kBoardPagePauseMs)
// before every request but the first. A thread seen before (the same record
// key, ThreadKeyOf) counts as a duplicate; of the others, a pinned one is
// skipped unless choice.pinned, then one the record never lets take a reply,
// then, with noRepeat, one the account replied to. A board that fails is
// named in `failures` and left at that page.
Harvest HarvestBoards(const BoardChoice& choice, const ReplyRecord& record, bool noRepeat, const HarvestHooks& hooks);

// Hooks on the real forum at `forumBase` as the browser's session
// (forum::ReadBoardPage in `order`), whose pause sleeps in slices of at most
// kCancelSliceMs and asks `cancelled` (which may be empty: never) before
// and after each slice, so a cancel ends a wait within a slice. No progress:
// the caller sets its own. Call HarvestBoards on a worker thread: a page's
// request itself waits up to the transfer limits.
inline constexpr int kCancelSliceMs = 50;
HarvestHooks ForumHooks(std::string forumBase, forum::BoardOrder order, std::function<bool()> cancelled);

}  // namespace vantrel::bot
