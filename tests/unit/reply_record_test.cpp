// The kept reply record: what names a thread, what a restart reads back,
// and what a kill at any moment leaves of it.
#include "bot/reply_record.h"
#include "forum/thread_address.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace vantrel;
using bot::RecordKind;
using bot::ReplyRecord;
using bot::ThreadKey;
using bot::ThreadKeyOf;

namespace {

std::tm Day(int year, int month, int day, int hour = 12) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  return t;
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantrel-record-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    path = folder + "/reply-record.tsv";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder, path;
};

}  // namespace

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

TEST_F(RecordFile, AKillAtAnyMomentLosesNoEntryWrittenBeforeIt) {
  // A child records replies as fast as it can and reports each one kept; it is killed at a spread of moments.
  int recorded = 0;
  for (const int afterMs : {1, 7, 23, 61}) {
    SCOPED_TRACE(afterMs);
    std::filesystem::remove(path);
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(reports[0]);
      ReplyRecord record(path);
      for (int i = 1;; ++i) {
        const std::string address = "http://f.example/forum.php?mod=viewthread&tid=" + std::to_string(i);
        if (!record.Add(RecordKind::kReplied, address, Day(2026, 12, 17)).empty()) ::_exit(2);
        if (::write(reports[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
    }
    ::close(reports[1]);
    ::usleep(afterMs * 1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    int kept = 0, n = 0;
    while (::read(reports[0], &n, sizeof n) == sizeof n) kept = n;
    ::close(reports[0]);

    ReplyRecord record(path);
    EXPECT_EQ(record.Load(), "");
    // Every entry the child had written is there; at most the one it was writing when killed is more.
    EXPECT_GE(record.Threads(), static_cast<std::size_t>(kept));
    EXPECT_LE(record.Threads(), static_cast<std::size_t>(kept) + 1);
    for (int i = 1; i <= kept; ++i) ASSERT_TRUE(record.Replied({"f.example", std::to_string(i)})) << i;
    const std::string text = FileText(path);
    EXPECT_TRUE(text.empty() || text.back() == '\n');  // nothing torn is left in the file
    recorded += kept;
  }
  EXPECT_GT(recorded, 0);  // the kills came while entries were being written
}

TEST_F(RecordFile, AFileThatCannotBeWrittenSaysSoAndTheRunStillKnows) {
  ReplyRecord record(folder);  // a folder where the file should be
  EXPECT_NE(record.Add(RecordKind::kReplied, "http://f.example/forum.php?tid=1", Day(2026, 12, 17)), "");
  EXPECT_TRUE(record.Replied({"f.example", "1"}));
  ReplyRecord memory;
  EXPECT_EQ(memory.Add(RecordKind::kClosed, "http://f.example/forum.php?tid=1", Day(2026, 12, 17)), "");
  EXPECT_TRUE(memory.NeverAgain({"f.example", "1"}));
}
