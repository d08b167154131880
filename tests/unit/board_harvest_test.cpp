// The thread list read from boards: which pages are read and when, what the
// record and the choice leave out, and what a failing board or a cancel
// does. Pages come from a table; the record is a real one, in memory.
#include "bot/board_harvest.h"
#include "bot/reply_record.h"
#include "page_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vantrel;
using bot::BoardChoice;
using bot::Harvest;
using bot::HarvestHooks;
using bot::RecordKind;
using bot::ReplyRecord;
using forum::BoardPage;
using forum::BoardThread;
using vantrel::testing::PageServer;

namespace {

std::string Address(int tid) {
  return "http://forum.example/forum.php?mod=viewthread&tid=" + std::to_string(tid) + "&extra=page%3D1";
}

BoardThread Thread(int tid, bool pinned = false) { return {std::to_string(tid), Address(tid), pinned, "t"}; }
BoardThread ThreadAt(int tid, std::string address, bool pinned = false) {
  return {std::to_string(tid), std::move(address), pinned, "t"};
}

BoardPage Read(std::vector<BoardThread> threads, int pages = 1) {
  BoardPage p;
  p.outcome = BoardPage::Outcome::kRead;
  p.threads = std::move(threads);
  p.pages = pages;
  return p;
}

// Serves the pages of a table and writes down every call of the hooks, in order.
struct Table {
  std::map<std::pair<int, int>, BoardPage> pages;
  std::map<std::pair<int, int>, forum::Why> failing;  // the pages that give no value
  int allowedPauses = 1000;                           // the pause after this many answers that the read was cancelled
  std::vector<std::string> log;
  std::pair<int, int> lastProgress{0, 0};

  HarvestHooks Hooks() {
    HarvestHooks h;
    h.readPage = [this](int fid, int page) -> forum::Result<BoardPage> {
      log.push_back("read " + std::to_string(fid) + "/" + std::to_string(page));
      if (const auto at = pages.find({fid, page}); at != pages.end()) return at->second;
      if (const auto at = failing.find({fid, page}); at != failing.end()) return at->second;
      return forum::Why{forum::Why::Kind::kStatus, "not in the table"};
    };
    h.pause = [this](int ms) {
      log.push_back("pause " + std::to_string(ms));
      return allowedPauses-- > 0;
    };
    h.progress = [this](int done, int total) {
      log.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
      lastProgress = {done, total};
    };
    return h;
  }
};

std::vector<std::string> Addresses(std::initializer_list<int> tids) {
  std::vector<std::string> out;
  for (const int t : tids) out.push_back(Address(t));
  return out;
}

std::tm Day() {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 9;
  return t;
}

}  // namespace

TEST(HarvestBoards, PagesUpToThePagersCountOnePauseBeforeEachRequestButTheFirst) {
  Table table;
  table.pages[{2, 1}] = Read({Thread(21)}, 2);
  table.pages[{2, 2}] = Read({Thread(22)}, 2);
  table.pages[{3, 1}] = Read({Thread(31)}, 5);
  table.pages[{3, 2}] = Read({Thread(32)}, 5);
  table.pages[{3, 3}] = Read({Thread(33)}, 5);
  ReplyRecord record;
  BoardChoice choice;
  choice.boards = {2, 3};
  choice.pages = 3;
  const Harvest h = bot::HarvestBoards(choice, record, true, table.Hooks());
  EXPECT_EQ(table.log, (std::vector<std::string>{
                           "read 2/1",
                           "progress 1/5",
                           "pause 1000",
                           "read 2/2",
                           "progress 2/5",
                           "pause 1000",
                           "read 3/1",
                           "progress 3/5",
                           "pause 1000",
                           "read 3/2",
                           "progress 4/5",
                           "pause 1000",
                           "read 3/3",
                           "progress 5/5",
                       }));
  EXPECT_EQ(h.addresses, Addresses({21, 22, 31, 32, 33}));
  EXPECT_EQ(h.found, 5);
  EXPECT_TRUE(h.failures.empty());
  EXPECT_FALSE(h.cancelled);
}

TEST(HarvestBoards, PagesReadAreTheChoiceInItsRangeAndTheLatestPagerCount) {
  const struct {
    const char* name;
    int choicePages;
    std::vector<int> pagerByPage;  // the count each page's pager states
    int reads;
  } cases[] = {
      {"no pages chosen reads one", 0, {5, 5}, 1},
      {"at most ten", 25, std::vector<int>(30, 30), 10},
      {"a board of one page", 4, {1}, 1},
      {"a later pager that says fewer", 6, {5, 2, 2, 2, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Table table;
    for (std::size_t k = 0; k < c.pagerByPage.size(); ++k) {
      const int page = static_cast<int>(k) + 1;
      table.pages[{7, page}] = Read({Thread(100 + page)}, c.pagerByPage[k]);
    }
    ReplyRecord record;
    BoardChoice choice;
    choice.boards = {7};
    choice.pages = c.choicePages;
    const Harvest h = bot::HarvestBoards(choice, record, false, table.Hooks());
    EXPECT_EQ(h.found, c.reads);
    EXPECT_TRUE(h.failures.empty());
    // The last progress is all the pages there were.
    EXPECT_EQ(table.lastProgress, std::make_pair(c.reads, c.reads));
  }
}

TEST(HarvestBoards, ACancelledPauseEndsTheHarvestAtOnce) {
  for (const int allowed : {0, 1, 2}) {
    SCOPED_TRACE(allowed);
    Table table;
    table.allowedPauses = allowed;
    table.pages[{2, 1}] = Read({Thread(21)}, 2);
    table.pages[{2, 2}] = Read({Thread(22)}, 2);
    table.pages[{3, 1}] = Read({Thread(31)}, 2);
    table.pages[{3, 2}] = Read({Thread(32)}, 2);
    ReplyRecord record;
    BoardChoice choice;
    choice.boards = {2, 3};
    const Harvest h = bot::HarvestBoards(choice, record, false, table.Hooks());
    EXPECT_TRUE(h.cancelled);
    // Each allowed pause lets one more page be read; the refused one is the last call.
    EXPECT_EQ(h.found, allowed + 1);
    ASSERT_FALSE(table.log.empty());
    EXPECT_EQ(table.log.back(), "pause 1000");
    EXPECT_EQ(std::count(table.log.begin(), table.log.end(), "pause 1000"), allowed + 1);
  }
}

TEST(HarvestBoards, PinnedNeverAgainAndRepliedThreadsAreSkippedAndCounted) {
  ReplyRecord record;
  record.Add(RecordKind::kClosed, Address(41), Day());
  record.Add(RecordKind::kGone, Address(42), Day());
  record.Add(RecordKind::kNoRight, Address(43), Day());
  // Recorded under another form of the thread's address: the same key.
  record.Add(RecordKind::kReplied, "http://forum.example/thread-44-1-1.html", Day());
  record.Add(RecordKind::kHeld, Address(45), Day());
  record.Add(RecordKind::kClosed, Address(48), Day());
  // Another forum's thread of the same number is another thread.
  record.Add(RecordKind::kClosed, "http://elsewhere.example/thread-46-1-1.html", Day());
  const std::vector<BoardThread> rows = {Thread(47, true), Thread(48, true), Thread(41), Thread(42),
                                         Thread(43),       Thread(44),       Thread(45), Thread(46)};
  const struct {
    bool noRepeat;
    bool pinned;
    std::vector<std::string> kept;
    int skippedPinned, skippedNeverAgain, skippedReplied;
  } cases[] = {
      {false, false, Addresses({44, 45, 46}), 2, 3, 0},
      {true, false, Addresses({46}), 2, 3, 2},
      {false, true, Addresses({47, 44, 45, 46}), 0, 4, 0},
      {true, true, Addresses({47, 46}), 0, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "noRepeat " << c.noRepeat << ", pinned " << c.pinned);
    Table table;
    table.pages[{2, 1}] = Read(rows);
    BoardChoice choice;
    choice.boards = {2};
    choice.pinned = c.pinned;
    const Harvest h = bot::HarvestBoards(choice, record, c.noRepeat, table.Hooks());
    EXPECT_EQ(h.addresses, c.kept);
    EXPECT_EQ(h.found, 8);
    EXPECT_EQ(h.skippedPinned, c.skippedPinned);
    EXPECT_EQ(h.skippedNeverAgain, c.skippedNeverAgain);
    EXPECT_EQ(h.skippedReplied, c.skippedReplied);
    EXPECT_EQ(h.duplicates, 0);
  }
}

TEST(HarvestBoards, AThreadSeenAgainUnderAnyAddressIsKeptOnce) {
  Table table;
  table.pages[{2, 1}] = Read({Thread(5), Thread(6)}, 2);
  table.pages[{2, 2}] =
      Read({ThreadAt(5, "http://forum.example/forum.php?mod=viewthread&tid=5&extra=page%3D2"), Thread(7, true)}, 2);
  table.pages[{3, 1}] = Read({ThreadAt(5, "http://forum.example/thread-5-1-1.html"),
                              ThreadAt(7, "http://forum.example/thread-7-1-1.html", true), Thread(8),
                              ThreadAt(5, "http://other.example/thread-5-1-1.html")});
  ReplyRecord record;
  BoardChoice choice;
  choice.boards = {2, 3};
  const Harvest h = bot::HarvestBoards(choice, record, false, table.Hooks());
  EXPECT_EQ(h.addresses,
            (std::vector<std::string>{Address(5), Address(6), Address(8), "http://other.example/thread-5-1-1.html"}));
  EXPECT_EQ(h.found, 5);
  EXPECT_EQ(h.duplicates, 3);
  EXPECT_EQ(h.skippedPinned, 1);
}

TEST(HarvestBoards, AFailingBoardIsNamedAndTheOthersAreRead) {
  Table table;
  table.pages[{2, 1}] = Read({Thread(21)}, 1);
  BoardPage refused;
  refused.outcome = BoardPage::Outcome::kRefused;
  refused.words = "抱歉，您没有权限访问该版块";
  table.pages[{4, 1}] = refused;
  table.pages[{3, 1}] = Read({Thread(31)}, 3);
  table.failing[{3, 2}] = {forum::Why::Kind::kUnreachable, "Couldn't connect to server"};
  table.pages[{3, 3}] = Read({Thread(33)}, 3);
  ReplyRecord record;
  BoardChoice choice;
  choice.boards = {2, 4, 3};
  choice.pages = 3;
  const Harvest h = bot::HarvestBoards(choice, record, false, table.Hooks());
  EXPECT_EQ(table.log, (std::vector<std::string>{
                           "read 2/1",
                           "progress 1/7",
                           "pause 1000",
                           "read 4/1",
                           "progress 2/5",
                           "pause 1000",
                           "read 3/1",
                           "progress 3/5",
                           "pause 1000",
                           "read 3/2",
                           "progress 4/4",
                       }));
  EXPECT_EQ(h.failures, (std::vector<std::pair<int, std::string>>{{4, "抱歉，您没有权限访问该版块"},
                                                                  {3, "Couldn't connect to server"}}));
  EXPECT_EQ(h.addresses, Addresses({21, 31}));
  EXPECT_FALSE(h.cancelled);
}

TEST(ForumHooks, APauseWaitsItsTimeAndACancelEndsItWithinASlice) {
  using namespace std::chrono;
  {
    const HarvestHooks hooks = bot::ForumHooks("http://127.0.0.1:1", forum::BoardOrder::kNewestReply, {});
    const auto start = steady_clock::now();
    EXPECT_TRUE(hooks.pause(120));
    EXPECT_GE(steady_clock::now() - start, milliseconds(120));
  }
  {
    std::atomic<bool> cancel{false};
    const HarvestHooks hooks =
        bot::ForumHooks("http://127.0.0.1:1", forum::BoardOrder::kNewestReply, [&cancel] { return cancel.load(); });
    std::thread canceller([&cancel] {
      std::this_thread::sleep_for(milliseconds(100));
      cancel = true;
    });
    const auto start = steady_clock::now();
    EXPECT_FALSE(hooks.pause(20000));
    const auto took = steady_clock::now() - start;
    canceller.join();
    EXPECT_GE(took, milliseconds(100));
    EXPECT_LT(took, milliseconds(100 + 5 * bot::kCancelSliceMs));
    // Already cancelled: no wait at all.
    const auto again = steady_clock::now();
    EXPECT_FALSE(hooks.pause(20000));
    EXPECT_LT(steady_clock::now() - again, milliseconds(bot::kCancelSliceMs));
  }
}

TEST(ForumHooks, TheHarvestReadsTheForumsBoardPages) {
  auto row = [](int tid) {
    const std::string t = std::to_string(tid);
    return "<tbody id=\"normalthread_" + t + "\"><tr><th><a href=\"forum.php?mod=viewthread&amp;tid=" + t +
           "&amp;extra=page%3D1\" onclick=\"atarget(this)\" class=\"s xst\">t" + t + "</a></th></tr></tbody>";
  };
  PageServer server([&](const std::string& target) {
    if (target.find("fid=2&") != std::string::npos)
      return PageServer::Answer{200, "<html><body><table>" + row(21) + row(22) + "</table></body></html>"};
    return PageServer::Answer{403, "<div id=\"messagetext\"><p>抱歉，您没有权限访问该版块</p></div>"};
  });
  ReplyRecord record;
  BoardChoice choice;
  choice.boards = {2, 9};
  choice.order = forum::BoardOrder::kNewestThread;
  const auto start = std::chrono::steady_clock::now();
  const Harvest h = bot::HarvestBoards(choice, record, false, bot::ForumHooks(server.Base(), choice.order, {}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(bot::kBoardPagePauseMs));
  EXPECT_EQ(h.addresses, (std::vector<std::string>{server.Base() + "/forum.php?mod=viewthread&tid=21&extra=page%3D1",
                                                   server.Base() + "/forum.php?mod=viewthread&tid=22&extra=page%3D1"}));
  EXPECT_EQ(h.failures, (std::vector<std::pair<int, std::string>>{{9, "HTTP 403"}}));
  EXPECT_EQ(server.RequestLines(),
            (std::vector<std::string>{
                "GET /forum.php?mod=forumdisplay&fid=2&page=1&filter=author&orderby=dateline HTTP/1.1",
                "GET /forum.php?mod=forumdisplay&fid=9&page=1&filter=author&orderby=dateline HTTP/1.1"}));
}
