// The kept reply record under a kill at any moment (a child process, killed).
#include "bot/reply_record.h"
#include "record_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantrel;
using bot::RecordKind;
using bot::ReplyRecord;
using RecordFileUnderKill = RecordFile;

TEST_F(RecordFileUnderKill, AKillAtAnyMomentLosesNoEntryWrittenBeforeIt) {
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
