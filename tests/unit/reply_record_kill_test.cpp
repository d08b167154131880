// The kept reply record under a kill at any moment: a forked child, killed
// with SIGKILL.
#include "record_kill.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using RecordFileUnderKill = RecordFile;

TEST_F(RecordFileUnderKill, AKillAtAnyMomentLosesNoEntryWrittenBeforeIt) {
  ExpectNoEntryLostToAKill(path, [this](int afterMs, int& kept) {
    // The child sends each number after its entry is kept. Numbers already in the pipe outlive the
    // child, and a full pipe only blocks it until the kill.
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(reports[0]);
      ::_exit(RecordUntilKilled(path, [&](int i) { return ::write(reports[1], &i, sizeof i) == sizeof i; }));
    }
    ::close(reports[1]);
    ::usleep(afterMs * 1000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    int n = 0;
    while (::read(reports[0], &n, sizeof n) == sizeof n) kept = n;
    ::close(reports[0]);
    // Had the child exited by itself with code 2 or 3, recording or reporting failed and no kill
    // was tested.
    ASSERT_TRUE(WIFSIGNALED(status));
  });
}
