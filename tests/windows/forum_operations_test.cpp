// The forum's operations as the program does them, from Windows (under Wine
// on the build machine) against the practice forum running natively on
// loopback: signing in through the forum's own form (its cookie kept and
// sent back), the account panel, a reply to a GBK and to a UTF-8 thread with
// characters code page 936 lacks, the recommendation, and the daily task.
#include "forum/operations.h"
#include "forum/reply.h"
#include "net/cookie_store.h"
#include "net/http.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace vantrel;

// Where the fixture started the practice forum (VANTREL_PRACTICE_FORUM, "http://127.0.0.1:PORT").
std::string Base() {
  const char* base = std::getenv("VANTREL_PRACTICE_FORUM");
  return base != nullptr ? base : "";
}

std::string Thread(const std::string& tid) { return Base() + "/forum.php?mod=viewthread&tid=" + tid; }

class ForumFromWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Base().empty()) GTEST_SKIP() << "VANTREL_PRACTICE_FORUM is not set";
    net::CookieStore::Instance().Clear();
  }
  // As a user signs in on the forum's page: its answer sets the session cookie.
  static void SignIn(const std::string& user) {
    const std::string form = "username=" + user + "&password=practice&cookietime=2592000";
    net::RequestOptions options;
    options.method = net::Method::kPost;
    options.body = form;
    net::Send(net::RequestKind::kWebRequest, Base() + "/member.php?mod=logging&action=login&loginsubmit=yes", options);
  }
};

TEST_F(ForumFromWindows, SignedInItRepliesInBothCharsetsAndReadsItsAccount) {
  forum::AccountPanel panel = forum::ReadAccountPanel(Base());
  EXPECT_TRUE(panel.signedOut);
  SignIn("wine-user");
  panel = forum::ReadAccountPanel(Base());
  EXPECT_FALSE(panel.signedOut);
  EXPECT_EQ(panel.name, "wine-user");
  EXPECT_FALSE(panel.points.empty());

  const struct {
    const char* tid;
    bool gbk;
  } threads[] = {{"2295529", true}, {"2295530", false}};  // odd thread numbers are GBK pages
  for (const auto& t : threads) {
    SCOPED_TRACE(t.tid);
    const forum::ReplyForm form = forum::ReadReplyForm(Thread(t.tid));
    ASSERT_TRUE(form.Sendable());
    EXPECT_EQ(form.gbk, t.gbk);
    const forum::ReplyOutcome reply = forum::SubmitReply(Base(), form, "好帖👍支持一下楼主，谢谢分享");
    EXPECT_TRUE(reply.answered) << reply.failure;
    EXPECT_TRUE(reply.Has(forum::ReplyPhrase::kSuccess)) << reply.words;
    // What went out: GBK with a reference for what code page 936 lacks, or the UTF-8 text as it is.
    EXPECT_EQ(reply.sent, t.gbk ? "好帖&#128077;支持一下楼主，谢谢分享" : "好帖👍支持一下楼主，谢谢分享");
    const forum::Recommendation recommended = forum::SendRecommendation(Base(), form);
    EXPECT_EQ(recommended.outcome, forum::Recommendation::Outcome::kAnswered) << recommended.failure;
    EXPECT_EQ(recommended.verdict, forum::Recommendation::Verdict::kCounted) << recommended.answer;
  }
  EXPECT_EQ(forum::ApplySignInTask(Base()).outcome, forum::TaskResult::Outcome::kDone);
}

}  // namespace
