// The forum's operations as the program does them, from Windows (under Wine
// on the build machine) against the practice forum running natively on
// loopback: signing in through the forum's own form (its cookie kept and
// sent back), the account panel, a reply to a GBK and to a UTF-8 thread with
// characters code page 936 lacks, the recommendation, and the daily task;
// and the reply's bytes as the forum received them, against the same wire
// cases as the Linux test.
#include "forum/operations.h"
#include "forum/reply.h"
#include "net/cookie_store.h"
#include "net/http.h"
#include "reply_wire_cases.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using namespace vantrel;

// Where the fixture started the practice forum (VANTREL_PRACTICE_FORUM, "http://127.0.0.1:PORT").
std::string Base() {
  const char* base = std::getenv("VANTREL_PRACTICE_FORUM");
  return base != nullptr ? base : "";
}

std::string Thread(const std::string& tid) { return Base() + "/forum.php?mod=viewthread&tid=" + tid; }

// A request as the practice forum recorded it (--record-requests).
struct WireRequest {
  std::string line;
  std::string body;
};

// Reads "N M" (two decimal numbers, one blank between) whole.
bool ReadLengths(std::string_view text, std::size_t* n, std::size_t* m) {
  const char* const last = text.data() + text.size();
  const auto first = std::from_chars(text.data(), last, *n);
  if (first.ec != std::errc() || first.ptr == last || *first.ptr != ' ') return false;
  const auto second = std::from_chars(first.ptr + 1, last, *m);
  return second.ec == std::errc() && second.ptr == last;
}

// The requests in the forum's record file (VANTREL_PRACTICE_FORUM_REQUESTS), in the order
// they came: each "LINE_BYTES BODY_BYTES\n", the request line, "\n", the body, "\n". A
// request still being written at the end (another test's) is left out; a record that
// does not parse fails the test.
std::vector<WireRequest> RecordedRequests() {
  const char* path = std::getenv("VANTREL_PRACTICE_FORUM_REQUESTS");
  std::vector<WireRequest> out;
  if (path == nullptr) {
    ADD_FAILURE() << "VANTREL_PRACTICE_FORUM_REQUESTS is not set";
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t eol = all.find('\n', at);
    if (eol == std::string::npos) break;
    std::size_t lineBytes = 0;
    std::size_t bodyBytes = 0;
    if (!ReadLengths(std::string_view(all).substr(at, eol - at), &lineBytes, &bodyBytes)) {
      ADD_FAILURE() << "the record's lengths do not parse at byte " << at;
      return out;
    }
    const std::size_t line = eol + 1;
    const std::size_t body = line + lineBytes + 1;
    if (lineBytes > all.size() || bodyBytes > all.size() || body + bodyBytes >= all.size()) break;
    if (all[body - 1] != '\n' || all[body + bodyBytes] != '\n') {
      ADD_FAILURE() << "the record's request at byte " << at << " is not framed by its lengths";
      return out;
    }
    out.push_back({all.substr(line, lineBytes), all.substr(body, bodyBytes)});
    at = body + bodyBytes + 1;
  }
  return out;
}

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
  forum::AccountPanel panel = forum::ReadAccountPanel(Base()).value();
  EXPECT_TRUE(panel.signedOut);
  SignIn("wine-user");
  panel = forum::ReadAccountPanel(Base()).value();
  EXPECT_FALSE(panel.signedOut);
  EXPECT_EQ(panel.name, "wine-user");
  EXPECT_FALSE(panel.points.empty());

  const struct {
    const char* tid;
    bool gbk;
  } threads[] = {{"2295529", true}, {"2295530", false}};  // odd thread numbers are GBK pages
  for (const auto& t : threads) {
    SCOPED_TRACE(t.tid);
    const forum::ReplyForm form = forum::ReadReplyForm(Thread(t.tid)).value();
    ASSERT_TRUE(form.Sendable());
    EXPECT_EQ(form.gbk, t.gbk);
    const forum::Result<forum::ReplyOutcome> answer = forum::SubmitReply(Base(), form, "好帖👍支持一下楼主，谢谢分享");
    ASSERT_TRUE(answer.ok()) << answer.why().words;
    const forum::ReplyOutcome& reply = answer.value();
    EXPECT_TRUE(reply.Has(forum::ReplyPhrase::kSuccess)) << reply.words;
    // What went out: GBK with a reference for what code page 936 lacks, or the UTF-8 text as it is.
    EXPECT_EQ(reply.sent, t.gbk ? "好帖&#128077;支持一下楼主，谢谢分享" : "好帖👍支持一下楼主，谢谢分享");
    const forum::Result<forum::Recommendation> sent = forum::SendRecommendation(Base(), form);
    ASSERT_TRUE(sent.ok()) << sent.why().words;
    const forum::Recommendation& recommended = sent.value();
    EXPECT_EQ(recommended.outcome, forum::Recommendation::Outcome::kAnswered);
    EXPECT_EQ(recommended.verdict, forum::Recommendation::Verdict::kCounted) << recommended.answer;
  }
  EXPECT_EQ(forum::ApplySignInTask(Base()).value().outcome, forum::TaskResult::Outcome::kDone);
}

// The reply as the forum received it, byte for byte: the thread's board and
// number in the request line, the text in the thread's charset in the form.
TEST_F(ForumFromWindows, RepliesGoOutOnTheWireAsOnLinux) {
  SignIn("wine-wire");
  for (const auto& c : vantrel::testing::kReplyWireCases) {
    SCOPED_TRACE(c.tid);
    const std::size_t before = RecordedRequests().size();
    const forum::ReplyForm form = forum::ReadReplyForm(Thread(c.tid)).value();
    ASSERT_TRUE(form.Sendable());
    const forum::ReplyOutcome reply = forum::SubmitReply(Base(), form, vantrel::testing::kWireReplyText).value();
    EXPECT_TRUE(reply.Has(forum::ReplyPhrase::kSuccess)) << reply.words;
    EXPECT_EQ(reply.sent, c.arrived);
    // Other tests may reach the forum meanwhile: this reply is the request since it began
    // that carries this session's form hash in its form.
    const std::vector<WireRequest> requests = RecordedRequests();
    std::vector<WireRequest> mine;
    for (std::size_t i = before; i < requests.size(); ++i) {
      if (requests[i].body.find("&formhash=" + form.formhash + "&") != std::string::npos) mine.push_back(requests[i]);
    }
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].line.rfind(c.lineStart, 0), 0u) << mine[0].line;
    EXPECT_EQ(mine[0].body.rfind("message=" + std::string(c.message) + "&posttime=", 0), 0u) << mine[0].body;
  }
}

}  // namespace
