// The answer table, driven by what the practice forum answers: for each of
// its refusals and acceptances, the row the log shows, whether it counts as
// an error, and what the run does next.
#include "bot/answer_table.h"
#include "bot/texts.h"
#include "forum_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vantrel;

namespace {

using Forum_ = practice::ForumServer;
using bot::AnswerStep;

const char kGbkThread[] = "2295529";
const char kUtf8Thread[] = "2295530";
const char kText[] = "这是一条足够长的回复内容";

std::string ThreadAddress(const std::string& base, const std::string& tid) {
  return base + "/forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D201";
}

// What follows the rule, in words: its steps in order, "/" between the
// alternatives of a step that may not apply.
std::string Follows(const bot::AnswerRule& rule) {
  std::string out;
  for (const AnswerStep step : rule.steps) {
    const char* said = "";
    switch (step) {
      case AnswerStep::kNone:
        continue;
      case AnswerStep::kRecordThread:
        said = rule.record == bot::RecordKind::kClosed    ? "record closed"
               : rule.record == bot::RecordKind::kGone    ? "record gone"
               : rule.record == bot::RecordKind::kNoRight ? "record no right"
                                                          : "record ?";
        break;
      case AnswerStep::kCountSuccess:
        said = "success";
        break;
      case AnswerStep::kCountHeld:
        said = "held";
        break;
      case AnswerStep::kKeepGap:
        said = "keep gap";
        break;
      case AnswerStep::kRetry:
        said = "retry";
        break;
      case AnswerStep::kRetryOtherText:
        said = "retry another text";
        break;
      case AnswerStep::kRetryOnce:
        said = "retry once";
        break;
      case AnswerStep::kWaitMinutes:
        said = "wait";
        break;
      case AnswerStep::kWaitHourly:
        said = "wait the hour";
        break;
      case AnswerStep::kPause:
        said = "pause";
        break;
    }
    const bool alternative = !out.empty() && (out.ends_with("retry once") || out.ends_with("wait"));
    out += out.empty() ? "" : alternative ? " / " : ", ";
    out += said;
  }
  return out;
}

// The log row of a rule for this answer, as the window and the console show it.
std::string RowShown(const bot::AnswerRule& rule, const forum::AnswerReading& answer) {
  bot::LogRow row{"", kText, rule.status, rule.words ? answer.words : std::string()};
  if (bot::Has(rule, AnswerStep::kKeepGap)) row.seconds = answer.minGapSeconds;
  return bot::RowStatus(row);
}

struct Case {
  const char* what;
  std::function<void(Forum_&)> set;
  bool signIn;
  int postsBefore;    // accepted replies before the one under test
  const char* text;   // the reply's text; null: kText
  const char* shown;  // the row's status
  bool error;
  const char* follows;
  bot::Notice notice = bot::Notice::kNotSignedIn;  // when it pauses
};

class AnswerTable : public vantrel::testing::ForumTest {
 protected:
  // The single rule the answer to one reply gives, after the case's posts before it.
  void Check(const Case& c, const char* tid) {
    if (c.signIn) SignIn(FreshUser("table"));
    for (int i = 0; i < c.postsBefore; ++i) vantrel::testing::PostReply(Base(), ThreadAddress(Base(), tid), kText);
    const forum::Result<forum::ReplyOutcome> reply =
        vantrel::testing::PostReply(Base(), ThreadAddress(Base(), tid), c.text ? c.text : kText);
    ASSERT_TRUE(reply.ok()) << reply.why().words;
    const std::vector<const bot::AnswerRule*> rules = bot::RulesFor(reply.value());
    ASSERT_EQ(rules.size(), 1u);
    const bot::AnswerRule& rule = *rules.front();
    EXPECT_EQ(RowShown(rule, reply.value()), c.shown);
    EXPECT_EQ(rule.error, c.error);
    EXPECT_EQ(Follows(rule), c.follows);
    if (bot::Has(rule, AnswerStep::kPause)) {
      EXPECT_EQ(rule.notice, c.notice);
    }
  }
};

}  // namespace

TEST_F(AnswerTable, EachAnswerOfTheForumGivesItsRowAndWhatFollows) {
  using N = bot::Notice;
  const Case cases[] = {
      {"accepted", [](Forum_&) {}, true, 0, nullptr, "回帖成功", false, "success"},
      {"not signed in", [](Forum_&) {}, false, 0, nullptr, "您尚未登录或完善用户资料", true, "pause", N::kNotSignedIn},
      {"too short", [](Forum_&) {}, true, 0, "短", "您的帖子小于 10 个字符的限制", true, "retry"},
      {"too soon", [](Forum_& f) { f.SetMinReplyGapSeconds(60); }, true, 1, nullptr, "您两次发表间隔少于60秒", true,
       "keep gap"},
      {"stock: signed out", [](Forum_& f) { f.SetAnswers(Forum_::Answers::Stock); }, false, 0, nullptr,
       "抱歉，您尚未登录，没有权限在该版块回帖", true, "pause", N::kNotSignedIn},
      {"banned after a reply", [](Forum_& f) { f.SetBanAfter(1); }, true, 1, nullptr,
       "抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，无法访问本站点", true, "pause", N::kBanned},
      {"captcha", [](Forum_& f) { f.SetChallenge(Forum_::Challenge::Code); }, true, 0, nullptr, "抱歉，验证码填写错误",
       true, "pause", N::kChallenge},
      {"question", [](Forum_& f) { f.SetChallenge(Forum_::Challenge::Question); }, true, 0, nullptr,
       "抱歉，验证问答填写错误", true, "pause", N::kChallenge},
      {"new account", [](Forum_& f) { f.SetNewAccountMinutes(30); }, true, 0, nullptr,
       "抱歉，您在注册时间起 30 分钟后才能拥有发帖权限", true, "wait / pause", N::kNewAccount},
      {"hourly cap", [](Forum_& f) { f.SetHourlyCap(2); }, true, 2, nullptr,
       "抱歉，您所在的用户组每小时限制发回帖 2 个，请稍候再发表", true, "wait the hour"},
      {"moderation", [](Forum_& f) { f.SetModeration(true); }, true, 0, nullptr, "回复需要审核，请等待通过", false,
       "held"},
      {"censored", [](Forum_& f) { f.SetCensoredWord("足够"); }, true, 0, nullptr,
       "抱歉，您填写的内容包含不良信息而无法提交", true, "retry another text"},
      {"too long", [](Forum_& f) { f.SetMessageLimits(10, 20); }, true, 0, nullptr,
       "抱歉，您的帖子超过 20 个字符的限制", true, "retry another text"},
  };
  for (const char* tid : {kGbkThread, kUtf8Thread}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", thread " + tid);
      SetUp();
      c.set(Forum());
      Check(c, tid);
    }
  }
}

TEST_F(AnswerTable, AThreadThatTakesNoReplyIsRecordedAndAnotherTriedAtOnce) {
  SignIn(FreshUser("record"));
  Forum().SetClosedThreads({kUtf8Thread});
  Forum().SetNoReplyThreads({kGbkThread});
  Check({"closed", {}, false, 0, nullptr, "本主题已关闭", true, "record closed, retry"}, kUtf8Thread);
  Check({"no right", {}, false, 0, nullptr, "抱歉，您没有权限在该版块回帖", true, "record no right, retry"},
        kGbkThread);
  // A page that says why it takes no reply is the forum's answer too: its notice reads as an answer's situation.
  SetUp();
  SignIn(FreshUser("pages"));
  Forum().SetAnswers(Forum_::Answers::Stock);
  Forum().SetGoneThreads({kGbkThread});
  Forum().SetClosedThreads({kUtf8Thread});
  const struct {
    const char* tid;
    const char* shown;
    const char* follows;
  } pages[] = {
      {kGbkThread, "抱歉，指定的主题不存在或已被删除或正在被审核", "record gone, retry"},
      {kUtf8Thread, "本主题已关闭", "record closed, retry"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.tid);
    const forum::ReplyForm page = forum::ReadReplyForm(ThreadAddress(Base(), p.tid)).value();
    forum::AnswerReading answer;
    answer.situation = page.notice;
    answer.words = page.noticeWords;
    const std::vector<const bot::AnswerRule*> rules = bot::RulesFor(answer);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(RowShown(*rules.front(), answer), p.shown);
    EXPECT_EQ(Follows(*rules.front()), p.follows);
  }
}

TEST_F(AnswerTable, AStaleFormHashIsRetriedOnceThenPauses) {
  SignIn(FreshUser("hash"));
  Forum().SetAnswers(Forum_::Answers::Stock);
  for (const char* tid : {kGbkThread, kUtf8Thread}) {
    SCOPED_TRACE(tid);
    forum::ReplyForm form = forum::ReadReplyForm(ThreadAddress(Base(), tid)).value();
    form.formhash = "00000000";
    const forum::ReplyOutcome answer = forum::SubmitReply(Base(), form, kText).value();
    const std::vector<const bot::AnswerRule*> rules = bot::RulesFor(answer);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(RowShown(*rules.front(), answer), "您当前的访问请求当中含有非法字符，已经被系统拒绝");
    EXPECT_EQ(Follows(*rules.front()), "retry once / pause");
    EXPECT_EQ(rules.front()->notice, bot::Notice::kFormHashRefused);
  }
}

TEST(AnswerTableOrder, AnAnswerWithSeveralPhrasesIsTakenUpInThePhrasesOrder) {
  // The forum's phrases as its answer may hold them together; the run takes each up, success first.
  const forum::AnswerReading answer = forum::ReadAnswer("本主题已关闭，无知错误，回复发布成功");
  std::vector<std::string> shown;
  for (const bot::AnswerRule* rule : bot::RulesFor(answer)) shown.push_back(RowShown(*rule, answer));
  EXPECT_EQ(shown, (std::vector<std::string>{"回帖成功", "无知错误", "本主题已关闭"}));
  // Words the program knows nothing of: one row in the forum's words, an error, and the interval as always.
  const forum::AnswerReading unknown = forum::ReadAnswer("论坛正在维护，请稍后再来");
  const std::vector<const bot::AnswerRule*> rules = bot::RulesFor(unknown);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(RowShown(*rules.front(), unknown), "论坛正在维护，请稍后再来");
  EXPECT_TRUE(rules.front()->error);
  EXPECT_EQ(Follows(*rules.front()), "");
}
