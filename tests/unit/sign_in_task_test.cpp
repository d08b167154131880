// The daily sign-in task: applied for once a day and forum, again only when
// no answer came, its reward drawn until it is drawn or the draws are used up;
// what it came to kept across runs.
#include "bot/sign_in_task.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vantrel;
using bot::RowOutcome;
using bot::SignInState;
using Outcome = forum::TaskResult::Outcome;

namespace {

forum::Result<forum::TaskResult> Answered(Outcome outcome, std::string words = {}) {
  return forum::TaskResult{outcome, std::move(words)};
}
forum::Result<forum::TaskResult> NoAnswer() { return forum::Why{forum::Why::Kind::kUnreachable, "refused"}; }

class SignInTaskTest : public ::testing::Test {
 protected:
  std::atomic<SignInState> state{SignInState::kNotApplied};
  std::atomic<int> draws{0};
  bot::SignInDays days;
  bot::SignInTask task{state, draws, days};
};

// A program run: the state in memory of its own, the kept days shared.
struct ProgramRun {
  explicit ProgramRun(bot::SignInDays& days) : task(state, draws, days) {}
  std::atomic<SignInState> state{SignInState::kNotApplied};
  std::atomic<int> draws{0};
  bot::SignInTask task;
};

std::string FileText(const std::string& path) {
  std::ostringstream out;
  out << std::ifstream(path, std::ios::binary).rdbuf();
  return out.str();
}

}  // namespace

TEST_F(SignInTaskTest, OneCycleAppliesAndAnotherOnlyWhenNothingWasSent) {
  EXPECT_TRUE(task.Claim());
  EXPECT_FALSE(task.Claim());
  task.Unclaim();
  EXPECT_TRUE(task.Claim());
  EXPECT_EQ(task.Applied(NoAnswer()), std::nullopt);  // no row; applied for later
  EXPECT_TRUE(task.Claim());
  ASSERT_TRUE(task.Applied(Answered(Outcome::kDone)));
  EXPECT_FALSE(task.Claim());
  task.Reset();  // forgotten in memory, and nothing taken from the kept days
  EXPECT_TRUE(task.Claim());
}

TEST_F(SignInTaskTest, ALaterRunTakesWhatItsForumCameToThatDay) {
  {
    ProgramRun first(days);
    first.task.Take("a.example", "2027-01-03", 7);
    ASSERT_TRUE(first.task.Claim());
    ASSERT_TRUE(first.task.Applied(Answered(Outcome::kDone)));
    EXPECT_EQ(first.task.Drawn(Answered(Outcome::kRefused)), std::nullopt);
    // Another forum the same day is a task of its own.
    first.task.Take("b.example", "2027-01-03", 7);
    EXPECT_EQ(first.state.load(), SignInState::kNotApplied);
    ASSERT_TRUE(first.task.Claim());
    ASSERT_TRUE(first.task.Applied(Answered(Outcome::kMissing, "抱歉，该任务不存在或已被删除")));
    // Back to the first forum within the run: what it came to holds.
    first.task.Take("a.example", "2027-01-03", 7);
    EXPECT_EQ(first.state.load(), SignInState::kApplied);
    EXPECT_EQ(first.draws.load(), 1);
  }
  const struct {
    const char* what;
    const char* forum;
    const char* day;
    int task;
    SignInState state;
    int draws;
  } cases[] = {
      {"the same day", "a.example", "2027-01-03", 7, SignInState::kApplied, 1},
      {"the next day", "a.example", "2027-01-04", 7, SignInState::kNotApplied, 0},
      {"the same day, another task", "a.example", "2027-01-03", 8, SignInState::kNotApplied, 0},
      {"no such task, days later", "b.example", "2027-01-09", 7, SignInState::kNoSuchTask, 0},
      {"no such task, another named", "b.example", "2027-01-03", 8, SignInState::kNotApplied, 0},
      {"a forum never worked", "c.example", "2027-01-03", 7, SignInState::kNotApplied, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun later(days);
    later.task.Take(c.forum, c.day, c.task);
    EXPECT_EQ(later.state.load(), c.state);
    EXPECT_EQ(later.draws.load(), c.draws);
    // Only a task not applied for that day is applied for.
    EXPECT_EQ(later.task.Claim(), c.state == SignInState::kNotApplied);
  }
}

class SignInDaysFile : public TempFolder {};

TEST_F(SignInDaysFile, TheDaysOutliveTheProgramAndADamagedLineStartsItsForumAfresh) {
  const std::string path = folder + "/data/sign-in-task.tsv";  // its folder made on the first write
  {
    bot::SignInDays first(path);
    EXPECT_EQ(first.Load(), "");  // a first start
    EXPECT_EQ(first.Of("a.example"), std::nullopt);
    ProgramRun run(first);
    run.task.Take("a.example", "2027-01-03", 7);
    ASSERT_TRUE(run.task.Claim());
    ASSERT_TRUE(run.task.Applied(Answered(Outcome::kDone)));
    ASSERT_TRUE(run.task.Drawn(Answered(Outcome::kDone)));
    run.task.Take("b.example:8080/bbs", "2027-01-03", 7);
    ASSERT_TRUE(run.task.Claim());
    ASSERT_TRUE(run.task.Applied(Answered(Outcome::kMissing)));
  }
  EXPECT_EQ(FileText(path),
            "a.example\t2027-01-03\t7\tdrawn\t0\n"
            "b.example:8080/bbs\t2027-01-03\t7\tno-such-task\t0\n");
  {
    bot::SignInDays again(path);
    EXPECT_EQ(again.Load(), "");
    EXPECT_EQ(again.Of("a.example"), (bot::SignInDay{"2027-01-03", 7, SignInState::kDrawn, 0}));
    EXPECT_EQ(again.Of("b.example:8080/bbs"), (bot::SignInDay{"2027-01-03", 7, SignInState::kNoSuchTask, 0}));
  }

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "a.example\t2027-01-03\t7\tdrawn\n"  // a field short
                                                          << "b.example\t2027-1-03\t7\tapplied\t0\n"
                                                          << "c.example\t2027-01-03\tseven\tapplied\t0\n"
                                                          << "d.example\t2027-01-03\t7\tasleep\t0\n"
                                                          << "e.example\t2027-01-03\t7\tapplied\t-1\n"
                                                          << "\xff\xfe\n\n"
                                                          << "f.example\t2027-01-03\t9\tapplied\t2\n"
                                                          << "g.example\t2027-01-03\t7\tapp";  // torn
  bot::SignInDays damaged(path);
  EXPECT_EQ(damaged.Load(), "");
  for (const char* forum : {"a.example", "b.example", "c.example", "d.example", "e.example", "g.example"}) {
    SCOPED_TRACE(forum);
    EXPECT_EQ(damaged.Of(forum), std::nullopt);
    ProgramRun run(damaged);
    run.task.Take(forum, "2027-01-03", 7);
    EXPECT_TRUE(run.task.Claim());
  }
  EXPECT_EQ(damaged.Of("f.example"), (bot::SignInDay{"2027-01-03", 9, SignInState::kApplied, 2}));
}

TEST_F(SignInDaysFile, AFileThatCannotBeWrittenLeavesTheStateInMemory) {
  std::ofstream(folder + "/blocker") << "a file where the data folder should be";
  bot::SignInDays days(folder + "/blocker/sign-in-task.tsv");
  EXPECT_NE(days.Load().find(folder), std::string::npos);  // no first start: it says why
  ProgramRun run(days);
  run.task.Take("a.example", "2027-01-03", 7);
  ASSERT_TRUE(run.task.Claim());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(run.task.Applied(Answered(Outcome::kDone)));
  EXPECT_EQ(run.task.Drawn(Answered(Outcome::kRefused)), std::nullopt);
  const std::string said = testing::internal::GetCapturedStderr();
  // Said once, not at every write.
  const std::string line = "the daily sign-in task's state was not kept on the disk";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line, said.find(line) + 1), std::string::npos) << said;
  EXPECT_FALSE(run.task.Claim());
  EXPECT_EQ(days.Of("a.example"), (bot::SignInDay{"2027-01-03", 7, SignInState::kApplied, 1}));
}

TEST_F(SignInTaskTest, TheApplicationsRowAndWhetherARewardIsDrawnAfter) {
  const struct {
    const char* what;
    forum::Result<forum::TaskResult> answer;
    RowOutcome row;
    std::string words;
    SignInState state;
    bool drawDue;
  } cases[] = {
      {"applied", Answered(Outcome::kDone), RowOutcome::kTaskApplied, "", SignInState::kApplied, true},
      {"refused", Answered(Outcome::kRefused, "本期您已申请过此任务"), RowOutcome::kTaskNotApplied,
       "本期您已申请过此任务", SignInState::kApplied, true},
      {"no such task", Answered(Outcome::kMissing, "抱歉，该任务不存在或已被删除"), RowOutcome::kTaskNotApplied,
       "抱歉，该任务不存在或已被删除", SignInState::kNoSuchTask, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    task.Reset();
    ASSERT_TRUE(task.Claim());
    const std::optional<bot::SignInTask::Row> row = task.Applied(c.answer);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->outcome, c.row);
    EXPECT_EQ(row->words, c.words);
    EXPECT_EQ(state.load(), c.state);
    EXPECT_EQ(task.DrawDue(), c.drawDue);
  }
}

TEST_F(SignInTaskTest, DrawsEndWhenTheRewardIsDrawnOrAfterFiveFailures) {
  ASSERT_TRUE(task.Claim());
  ASSERT_TRUE(task.Applied(Answered(Outcome::kDone)));
  for (int i = 0; i < bot::SignInTask::kMostDraws; ++i) {
    EXPECT_TRUE(task.DrawDue());
    EXPECT_EQ(task.Drawn(i % 2 ? NoAnswer() : Answered(Outcome::kRefused)), std::nullopt);
  }
  EXPECT_FALSE(task.DrawDue());
  // Drawn: its row, and no draw after it.
  task.Reset();
  ASSERT_TRUE(task.Claim());
  ASSERT_TRUE(task.Applied(Answered(Outcome::kDone)));
  const std::optional<bot::SignInTask::Row> drawn = task.Drawn(Answered(Outcome::kDone));
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->outcome, RowOutcome::kRewardDrawn);
  EXPECT_EQ(state.load(), SignInState::kDrawn);
  EXPECT_FALSE(task.DrawDue());
  // A task the forum no longer has is never drawn again, and gives no row.
  task.Reset();
  ASSERT_TRUE(task.Claim());
  ASSERT_TRUE(task.Applied(Answered(Outcome::kDone)));
  EXPECT_EQ(task.Drawn(Answered(Outcome::kMissing)), std::nullopt);
  EXPECT_EQ(state.load(), SignInState::kNoSuchTask);
  EXPECT_FALSE(task.DrawDue());
}
