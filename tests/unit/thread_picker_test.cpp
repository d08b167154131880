// Picking the thread: only threads of the forum in use, never one the
// record rules out, and with 回帖不重复 never one a cycle in flight holds.
#include "bot/thread_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace vantrel;
using Picked = bot::ThreadPicker::Picked;

namespace {

const std::string kForum = "forum.example";

std::string Thread(int tid) { return "http://forum.example/forum.php?mod=viewthread&tid=" + std::to_string(tid); }

std::shared_ptr<const std::string> List(const std::string& text) { return std::make_shared<const std::string>(text); }

class ThreadPickerTest : public ::testing::Test {
 protected:
  uint64_t seed = 1;
  bot::RandomPick random{[this] { return seed++; }};
  bot::ReplyRecord record;
  bot::ThreadPicker picker{record, random};
  std::tm day{};

  // The threads of many picks, each released before the next (run 0: no run started).
  std::set<std::string> PickMany(const std::shared_ptr<const std::string>& list, bool noRepeat, int times) {
    std::set<std::string> seen;
    for (int i = 0; i < times; ++i) {
      const bot::ThreadPicker::Pick pick = picker.Next(list, kForum, noRepeat);
      EXPECT_EQ(pick.picked, Picked::kThread);
      seen.insert(pick.thread);
      picker.Release(pick.key, 0);  // the cycle is done with it
    }
    return seen;
  }
};

}  // namespace

TEST_F(ThreadPickerTest, OnlyThreadsOfTheForumInUseArePicked) {
  const auto list = List(Thread(1) + "\r\nhttp://other.example/forum.php?mod=viewthread&tid=2\r\n" +
                         "http://forum.example/forum.php?mod=forumdisplay&fid=3\r\n" + Thread(4) + "\r\nnonsense");
  EXPECT_EQ(PickMany(list, false, 40), (std::set<std::string>{Thread(1), Thread(4)}));
  // A list without one such line has nothing left; an empty list names nothing, for now.
  EXPECT_EQ(picker.Next(List("http://other.example/forum.php?mod=viewthread&tid=2"), kForum, false).picked,
            Picked::kNoneLeft);
  const bot::ThreadPicker::Pick empty = picker.Next(List(""), kForum, false);
  EXPECT_EQ(empty.picked, Picked::kThread);
  EXPECT_TRUE(empty.thread.empty());
}

TEST_F(ThreadPickerTest, AReservedThreadIsLeftToItsCycleUntilReleased) {
  const auto list = List(Thread(1) + "\r\n" + Thread(2));
  picker.StartRun(1);
  const bot::ThreadPicker::Pick first = picker.Next(list, kForum, true);
  const bot::ThreadPicker::Pick second = picker.Next(list, kForum, true);
  EXPECT_NE(first.thread, second.thread);
  // Both in flight: nothing for a third cycle, for now.
  const bot::ThreadPicker::Pick third = picker.Next(list, kForum, true);
  EXPECT_EQ(third.picked, Picked::kThread);
  EXPECT_TRUE(third.thread.empty());
  picker.Release(first.key, 1);
  EXPECT_EQ(picker.Next(list, kForum, true).thread, first.thread);
  // A release of a run before the current one leaves the new run's reservations alone.
  picker.StartRun(2);
  const bot::ThreadPicker::Pick held = picker.Next(list, kForum, true);
  picker.Release(held.key, 1);
  EXPECT_NE(picker.Next(list, kForum, true).thread, held.thread);
  // Without 回帖不重复 nothing is reserved.
  picker.StartRun(3);
  EXPECT_EQ(PickMany(list, false, 30).size(), 2u);
}

TEST_F(ThreadPickerTest, TheRecordRulesOutRepliedAndDeadThreads) {
  const auto list = List(Thread(1) + "\r\n" + Thread(2) + "\r\n" + Thread(3));
  record.Add(bot::RecordKind::kReplied, Thread(1), day);
  record.Add(bot::RecordKind::kClosed, Thread(2), day);
  // A closed thread is never picked; a replied one only without 回帖不重复.
  EXPECT_EQ(PickMany(list, true, 10), (std::set<std::string>{Thread(3)}));
  EXPECT_EQ(PickMany(list, false, 40), (std::set<std::string>{Thread(1), Thread(3)}));
  record.Add(bot::RecordKind::kReplied, Thread(3), day);
  // Every thread left has its reply: all replied, unless none could take one anyway.
  EXPECT_EQ(picker.Next(List(Thread(1) + "\r\n" + Thread(3)), kForum, true).picked, Picked::kAllReplied);
  EXPECT_EQ(picker.Next(list, kForum, true).picked, Picked::kNoneLeft);
  record.Add(bot::RecordKind::kGone, Thread(1), day);
  record.Add(bot::RecordKind::kNoRight, Thread(3), day);
  EXPECT_EQ(picker.Next(list, kForum, false).picked, Picked::kNoneLeft);
}

TEST_F(ThreadPickerTest, TheRefillKeepsTheBoardsOpenThreadsAndTheForumsTroubleWhereAPageMetIt) {
  const std::string base = "http://forum.example";
  record.Add(bot::RecordKind::kReplied, Thread(2), day);
  bot::BoardChoice choice;
  choice.boards = {7, 8};
  choice.pages = 1;
  std::vector<int> asked;
  auto read = [&](std::string_view forum, int fid, int page, forum::BoardOrder) -> forum::Result<forum::BoardPage> {
    EXPECT_EQ(forum, base);
    asked.push_back(fid * 100 + page);
    if (fid == 8) return forum::Why{forum::Why::Kind::kForumError, "Database Error"};
    forum::BoardPage listed;
    for (const int tid : {1, 2}) listed.threads.push_back({std::to_string(tid), Thread(tid), false, "t"});
    return listed;
  };
  const bot::ThreadPicker::Refill refill = picker.ReadBoards(base, choice, true, read, [](int) { return true; });
  EXPECT_EQ(asked, (std::vector<int>{701, 801}));
  EXPECT_EQ(refill.harvest.addresses, std::vector<std::string>{Thread(1)});  // the replied one left out
  ASSERT_TRUE(refill.trouble);
  EXPECT_EQ(refill.trouble->words, "Database Error");
  EXPECT_EQ(refill.troubleAddress, forum::BoardPageAddress(base, 8, 1, choice.order));
  // A cancelled wait ends the read before the next page.
  asked.clear();
  const bot::ThreadPicker::Refill cancelled = picker.ReadBoards(base, choice, true, read, [](int) { return false; });
  EXPECT_EQ(asked, std::vector<int>{701});
  EXPECT_TRUE(cancelled.harvest.cancelled);
  EXPECT_FALSE(cancelled.trouble);
}
