#pragma once

// The kept reply record under a kill at any moment: what the process that is
// killed does, and what must hold after. The killing itself is the system's:
// a forked child and SIGKILL on Linux, a started child and TerminateProcess on
// Windows.
#include "bot/reply_record.h"
#include "record_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// How long after the child began recording each kill comes: a spread of moments.
constexpr int kKillAfterMs[] = {1, 7, 23, 61};

// The killed child's work: it records replies to threads 1, 2, … as fast as it
// can and reports each one once it is kept (`report` returns false when it
// cannot). Returns only on a failure, with the exit code to end with.
template <class Report>
int RecordUntilKilled(const std::string& path, Report report) {
  vantrel::bot::ReplyRecord record(path);
  for (int i = 1;; ++i) {
    const std::string address = "http://f.example/forum.php?mod=viewthread&tid=" + std::to_string(i);
    if (!record.Add(vantrel::bot::RecordKind::kReplied, address, Day(2026, 12, 17)).empty()) return 2;
    if (!report(i)) return 3;
  }
}

// After a kill: every entry the child reported kept is there, at most the one
// it was writing when killed is more, and nothing torn is left in the file.
void ExpectEveryKeptEntry(const std::string& path, int kept) {
  vantrel::bot::ReplyRecord record(path);
  EXPECT_EQ(record.Load(), "");
  EXPECT_GE(record.Threads(), static_cast<std::size_t>(kept));
  EXPECT_LE(record.Threads(), static_cast<std::size_t>(kept) + 1);
  for (int i = 1; i <= kept; ++i) ASSERT_TRUE(record.Replied({"f.example", std::to_string(i)})) << i;
  const std::string text = FileText(path);
  EXPECT_TRUE(text.empty() || text.back() == '\n');
}

// A kill at each of kKillAfterMs: `killAfter(ms, kept)` starts a child
// recording into the file at `path`, kills it about `ms` later and sets `kept`
// to the last entry it reported kept.
template <class KillAfter>
void ExpectNoEntryLostToAKill(const std::string& path, KillAfter killAfter) {
  int recorded = 0;
  for (const int afterMs : kKillAfterMs) {
    SCOPED_TRACE(afterMs);
    std::filesystem::remove(path);
    int kept = 0;
    killAfter(afterMs, kept);
    if (::testing::Test::HasFatalFailure()) return;
    ExpectEveryKeptEntry(path, kept);
    recorded += kept;
  }
  EXPECT_GT(recorded, 0);  // the kills came while entries were being written
}

}  // namespace
