// The daily sign-in task: applied for once a program run, again only when
// no answer came, its reward drawn until it is drawn or the draws are used up.
#include "bot/sign_in_task.h"

#include <gtest/gtest.h>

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
  bot::SignInTask task{state, draws};
};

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
  task.Reset();  // a new program run
  EXPECT_TRUE(task.Claim());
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
      {"refused", Answered(Outcome::kRefused, "本期您已申请过此任务"), RowOutcome::kTaskNotApplied, "本期您已申请过此任务",
       SignInState::kApplied, true},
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
