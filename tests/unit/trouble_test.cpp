// A forum in trouble, told apart from its ordinary pages and answers.
#include "forum/trouble.h"
#include "forum/answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vantrel;
using Kind = forum::Why::Kind;

namespace {

net::Response Answer(long status, std::string body, std::string retryAfter = {}) {
  net::Response r;
  r.status = status;
  r.body = std::move(body);
  r.retryAfter = std::move(retryAfter);
  r.sent = true;
  return r;
}

net::Response Failed(net::Failure failure, bool sent, long status = 0) {
  net::Response r;
  r.failure = failure;
  r.sent = sent;
  r.status = status;
  r.error = "failed";
  return r;
}

}  // namespace

TEST(ForumTrouble, TheEnginesTroublePagesAndNoAnswerAreToldApartFromItsPages) {
  const std::string databaseError =
      "<html><head><title>bbs.example.com - Database Error</title></head><body><div><h1>Vantrel Forum! Database "
      "Error</h1><p>Time: 2027-1-3 3:14pm</p><p>(0) notconnect</p></div></body></html>";
  const std::string systemError =
      "<html><head><title>bbs.example.com - System Error</title></head><body><h1>System Error</h1>"
      "<p>PHP Fatal error: Uncaught mysqli_sql_exception: Connection refused</p></body></html>";
  const std::string formHashRefused =
      "<html><head><title>bbs.example.com - System Error</title></head><body><h1>System Error</h1>"
      "<p>您当前的访问请求当中含有非法字符，已经被系统拒绝</p></body></html>";
  const std::string threadPage = "<html><head><title>主题 - 论坛</title></head><body>帖子</body></html>";
  // No kind: the forum answered as it does, and TroubleOf gives nothing.
  const struct {
    const char* name;
    net::Response response;
    std::optional<Kind> kind;
    std::string words;
    int retryAfter;
    bool afterSending;
  } cases[] = {
      {"database down, current release", Answer(503, databaseError, "3600"), Kind::kForumError, "Database Error", 3600,
       false},
      {"database down, GBK edition", Answer(200, systemError), Kind::kForumError,
       "PHP Fatal error: Uncaught mysqli_sql_exception: Connection refused", 0, false},
      {"any other 5xx", Answer(502, "<html>bad gateway</html>"), Kind::kForumError, "HTTP 502", 0, false},
      {"a refused form hash is the forum's answer, whatever its status", Answer(503, formHashRefused, "60"),
       std::nullopt, "", 0, false},
      {"a refused form hash, 200", Answer(200, formHashRefused), std::nullopt, "", 0, false},
      {"a page", Answer(200, threadPage), std::nullopt, "", 0, false},
      {"a page that is not there", Answer(404, threadPage), std::nullopt, "", 0, false},
      // Of no answer, the words are the transport's.
      {"refused", Failed(net::Failure::kRefused, false), Kind::kUnreachable, "failed", 0, false},
      {"no such host", Failed(net::Failure::kNoSuchHost, false), Kind::kUnreachable, "failed", 0, false},
      {"no secure connection", Failed(net::Failure::kTls, false), Kind::kUnreachable, "failed", 0, false},
      {"no answer in time, the request sent", Failed(net::Failure::kTimedOut, true), Kind::kUnreachable, "failed", 0,
       true},
      {"no connection in time", Failed(net::Failure::kTimedOut, false), Kind::kUnreachable, "failed", 0, false},
      {"reset before any answer", Failed(net::Failure::kBrokenOff, true), Kind::kUnreachable, "failed", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<forum::Why> t = forum::TroubleOf(c.response, c.response.body);
    ASSERT_EQ(t.has_value(), c.kind.has_value());
    if (!t) continue;
    EXPECT_EQ(t->kind, *c.kind);
    EXPECT_TRUE(t->ForumInTrouble());
    EXPECT_EQ(t->words, c.words);
    EXPECT_EQ(t->retryAfterSeconds, c.retryAfter);
    EXPECT_EQ(t->afterSending, c.afterSending);
  }
}

// Why a response gives no value when the forum is not in trouble: a request that failed otherwise, or its status.
TEST(WhyOf, AFailureOtherThanNoAnswerOrTheStatusWhenTheForumIsNotInTrouble) {
  const struct {
    const char* name;
    net::Response response;
    Kind kind;
    std::string words;
  } cases[] = {
      {"broken off after the answer began", Failed(net::Failure::kBrokenOff, true, 200), Kind::kFailed, "failed"},
      {"too large", Failed(net::Failure::kTooLarge, true, 200), Kind::kFailed, "failed"},
      {"a redirect refused", Failed(net::Failure::kRedirectRefused, true, 302), Kind::kFailed, "failed"},
      {"a page that is not there", Answer(404, "<html>Not Found</html>"), Kind::kStatus, "HTTP 404"},
      {"no answer at all", Failed(net::Failure::kRefused, false), Kind::kUnreachable, "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const forum::Why why = forum::WhyOf(c.response, c.response.body);
    EXPECT_EQ(why.kind, c.kind);
    EXPECT_EQ(why.words, c.words);
    EXPECT_EQ(why.ForumInTrouble(), c.kind == Kind::kUnreachable);
  }
}

TEST(ForumTrouble, RetryAfterIsReadInSecondsAndADateIsNot) {
  EXPECT_EQ(forum::RetryAfterSeconds("3600"), 3600);
  EXPECT_EQ(forum::RetryAfterSeconds(""), 0);
  EXPECT_EQ(forum::RetryAfterSeconds("Wed, 21 Oct 2026 07:28:00 GMT"), 0);
  EXPECT_EQ(forum::RetryAfterSeconds("-5"), 0);
  EXPECT_EQ(forum::RetryAfterSeconds("99999999999999999999"), 86400 * 365);
}

TEST(AnswerSituation, AThreadPageSaysItIsClosedOrNotForTheUser) {
  EXPECT_EQ(forum::ClassifyAnswerSituation("<div class=\"pt hm\">抱歉，本主题已关闭，不再接受新内容</div>").situation,
            forum::ReplySituation::kThreadClosed);
  EXPECT_EQ(forum::ClassifyAnswerSituation("<div class=\"pt hm\">抱歉，您所在的用户组在此板块没有回帖权限，详细请 "
                                           "<a href=\"home.php?mod=spacecp\">点击这里查看</a>。</div>")
                .situation,
            forum::ReplySituation::kNoRight);
}
