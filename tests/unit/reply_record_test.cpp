// The kept reply record: what names a thread, what a restart reads back.
// (What a kill at any moment leaves of it: reply_record_kill_test.cpp.)
#include "bot/reply_record.h"
#include "forum/thread_address.h"
#include "record_file.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantrel;
using bot::RecordKind;
using bot::ReplyRecord;
using bot::ThreadKey;
using bot::ThreadKeyOf;

TEST(ThreadKeyOf, TheSameThreadUnderAnyAddressIsOneKey) {
  const ThreadKey a = ThreadKeyOf("http://Forum.Example/forum.php?mod=viewthread&tid=2295529&extra=page%3D201");
  EXPECT_EQ(a, (ThreadKey{"forum.example", "2295529"}));
  for (const char* same : {
           "http://forum.example/forum.php?mod=viewthread&tid=2295529&extra=page%3D7",
           "http://forum.example/forum.php?tid=2295529&mod=viewthread",
           "https://forum.example/thread-2295529-1-1.html",
           "http://FORUM.example/forum.php?mod=viewthread&tid=2295529 ",
       }) {
    SCOPED_TRACE(same);
    EXPECT_EQ(ThreadKeyOf(same), a);
  }
  // Another thread, another forum (a port is part of the forum), or a key that only looks like one.
  EXPECT_NE(ThreadKeyOf("http://forum.example/forum.php?mod=viewthread&tid=2295530"), a);
  EXPECT_NE(ThreadKeyOf("http://forum.example:8080/forum.php?mod=viewthread&tid=2295529"), a);
  EXPECT_NE(ThreadKeyOf("http://forum.example/forum.php?mod=viewthread&ptid=2295529"), a);
  // Without a thread number, the address itself names it.
  EXPECT_EQ(ThreadKeyOf("http://forum.example/somewhere"), (ThreadKey{"", "http://forum.example/somewhere"}));
}

TEST(ThreadAddress, ParsedOnceForHostPortAndThreadNumber) {
  const struct {
    const char* address;
    const char* host;  // nullptr: the address names no thread
    int port;
    const char* tid;
  } cases[] = {
      {"http://Forum.Example/forum.php?mod=viewthread&tid=2295529&extra=page%3D201", "forum.example", 80, "2295529"},
      {"https://forum.example/thread-7-1-1.html", "forum.example", 443, "7"},
      {"http://forum.example:8080/forum.php?tid=12abc", "forum.example:8080", 8080, "12"},  // the digits it starts with
      {"http://forum.example/forum.php?tid=x&tid=5", "forum.example", 80, "5"},
      {"http://forum.example/thread-7.html", nullptr, 0, ""},  // "thread-N" without its "-"
      {"http://forum.example/forum.php?ptid=5", nullptr, 0, ""},
      {"", nullptr, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const std::optional<forum::ThreadAddress> thread = forum::ThreadAddress::Parse(c.address);
    ASSERT_EQ(thread.has_value(), c.host != nullptr);
    if (!thread) continue;
    EXPECT_EQ(thread->host, c.host);
    EXPECT_EQ(thread->port, c.port);
    EXPECT_EQ(thread->tid, c.tid);
  }
}

TEST_F(RecordFile, ARestartReadsBackEveryEntryAndTheDaysCount) {
  {
    ReplyRecord record(path);
    EXPECT_EQ(record.Load(), "");  // no file yet: an empty record
    EXPECT_EQ(record.Add(RecordKind::kReplied, "http://f.example/forum.php?mod=viewthread&tid=1", Day(2026, 12, 17)),
              "");
    EXPECT_EQ(record.Add(RecordKind::kHeld, "http://f.example/forum.php?mod=viewthread&tid=2", Day(2026, 12, 17)), "");
    EXPECT_EQ(record.Add(RecordKind::kReplied, "http://f.example/forum.php?mod=viewthread&tid=3", Day(2026, 12, 18, 0)),
              "");
    EXPECT_EQ(record.Add(RecordKind::kClosed, "http://f.example/forum.php?mod=viewthread&tid=4", Day(2026, 12, 18)),
              "");
    EXPECT_EQ(record.Add(RecordKind::kGone, "http://f.example/forum.php?mod=viewthread&tid=5", Day(2026, 12, 18)), "");
    EXPECT_EQ(record.Add(RecordKind::kNoRight, "http://f.example/forum.php?mod=viewthread&tid=6", Day(2026, 12, 18)),
              "");
  }
  EXPECT_EQ(FileText(path).substr(0, 44), "2026-12-17 12:00:00\treplied\tf.example\t1\n2026");
  ReplyRecord again(path);
  EXPECT_EQ(again.Load(), "");
  EXPECT_EQ(again.Threads(), 6u);
  for (const char* tid : {"1", "2", "3"}) EXPECT_TRUE(again.Replied({"f.example", tid})) << tid;
  for (const char* tid : {"4", "5", "6"}) {
    EXPECT_TRUE(again.NeverAgain({"f.example", tid})) << tid;
    EXPECT_FALSE(again.Replied({"f.example", tid})) << tid;
  }
  EXPECT_EQ(again.RepliesOn(Day(2026, 12, 17)), 2);  // a held reply is a reply the forum took
  EXPECT_EQ(again.RepliesOn(Day(2026, 12, 18, 23)), 1);
  EXPECT_EQ(again.RepliesOn(Day(2026, 12, 19)), 0);
  // Forgotten, on the disk too.
  EXPECT_EQ(again.Forget(), "");
  EXPECT_EQ(again.Threads(), 0u);
  ReplyRecord empty(path);
  EXPECT_EQ(empty.Load(), "");
  EXPECT_EQ(empty.Threads(), 0u);
}

// A user's profile folder may be named outside ASCII; the record's folder is
// made as the first entry goes in.
TEST_F(RecordFile, AFolderNamedOutsideAsciiIsMadeAndReadBack) {
  const std::string inFolder = folder + "/用户数据/reply-record.tsv";
  {
    ReplyRecord record(inFolder);
    EXPECT_EQ(record.Load(), "");
    EXPECT_EQ(record.Add(RecordKind::kReplied, "http://f.example/forum.php?mod=viewthread&tid=1", Day(2026, 12, 17)),
              "");
  }
  ReplyRecord again(inFolder);
  EXPECT_EQ(again.Load(), "");
  EXPECT_TRUE(again.Replied({"f.example", "1"}));
  const std::u8string name = u8"用户数据";
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder) / name));
}

TEST_F(RecordFile, ATornLastLineAndForeignLinesAreNeverReadBack) {
  {
    std::ofstream out(path, std::ios::binary);
    out << "2026-12-17 12:00:00\treplied\tf.example\t1\n"
        << "garbage without fields\n"
        << "2026-12-17 12:00:01\tdeleted\tf.example\t2\n"    // a kind the program never writes
        << "2026-13-17 1x:00:01\treplied\tf.example\t3\n"    // a time that is none
        << "2026-12-17 12:00:02\treplied\tf.example\t4\r\n"  // a line ending a text editor left
        << "2026-12-17 12:00:03\trepl";                      // torn by a kill
  }
  ReplyRecord record(path);
  EXPECT_EQ(record.Load(), "");
  EXPECT_EQ(record.Threads(), 2u);
  EXPECT_TRUE(record.Replied({"f.example", "1"}));
  EXPECT_TRUE(record.Replied({"f.example", "4"}));
  // The torn end is cut off the file, so the next entry is a line of its own.
  EXPECT_EQ(record.Add(RecordKind::kReplied, "http://f.example/forum.php?tid=5", Day(2026, 12, 17)), "");
  const std::string text = FileText(path);
  EXPECT_EQ(text.substr(text.size() - 41), "\n2026-12-17 12:00:00\treplied\tf.example\t5\n");
  ReplyRecord again(path);
  EXPECT_EQ(again.Load(), "");
  EXPECT_EQ(again.Threads(), 3u);
}

TEST_F(RecordFile, AFileThatCannotBeWrittenSaysSoAndTheRunStillKnows) {
  ReplyRecord record(folder);  // a folder where the file should be
  EXPECT_NE(record.Add(RecordKind::kReplied, "http://f.example/forum.php?tid=1", Day(2026, 12, 17)), "");
  EXPECT_TRUE(record.Replied({"f.example", "1"}));
  ReplyRecord memory;
  EXPECT_EQ(memory.Add(RecordKind::kClosed, "http://f.example/forum.php?tid=1", Day(2026, 12, 17)), "");
  EXPECT_TRUE(memory.NeverAgain({"f.example", "1"}));
}
