#pragma once

#include "forum/reply.h"
#include "forum_server.h"
#include "net/cookie_store.h"
#include "net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace vantrel::testing {

// A request of each kind as the program sends it; the body that came.
inline std::string WebRequest(std::string_view address, net::Method method, std::string_view body) {
  net::RequestOptions options;
  options.method = method;
  options.body = body;
  return net::Send(net::RequestKind::kWebRequest, address, options).body;
}
inline std::string FetchPage(std::string_view address) { return net::Send(net::RequestKind::kFetchPage, address).body; }
// A reply's two steps: the thread page, then the form it gave (an empty one
// when no page came: the form goes out all the same).
inline forum::Result<forum::ReplyOutcome> PostReply(std::string_view forumBase, std::string_view thread,
                                                    std::string_view text) {
  const forum::Result<forum::ReplyForm> page = forum::ReadReplyForm(thread);
  return forum::SubmitReply(forumBase, page.ok() ? page.value() : forum::ReplyForm(), text);
}

// One practice forum on loopback for the whole test program.
class ForumEnvironment : public ::testing::Environment {
 public:
  static practice::ForumServer& Forum() { return *forum_; }
  void SetUp() override {
    forum_ = new practice::ForumServer();
    ASSERT_TRUE(forum_->Start(0));
    ASSERT_TRUE(forum_->StartMakerSite(0));
  }
  void TearDown() override {
    forum_->Stop();
    delete forum_;
    forum_ = nullptr;
  }

 private:
  static inline practice::ForumServer* forum_ = nullptr;
};

// Each test starts with an empty cookie store, a forum without faults and an empty request record.
class ForumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::CookieStore::Instance().Clear();
    net::CookieStore::Instance().SetListener(nullptr);
    net::SetTransferLimits(net::TransferLimits{});
    Forum().SetFault(practice::Fault::None);
    Forum().SetMinReplyGapSeconds(0);
    Forum().SetClosedThreads({});
    Forum().SetCharsets(practice::ForumServer::Charsets::ByThread);
    Forum().SetAnswers(practice::ForumServer::Answers::Plain);
    Forum().SetBanAfter(0);
    Forum().SetChallenge(practice::ForumServer::Challenge::None);
    Forum().SetNewAccountMinutes(0);
    Forum().SetHourlyCap(0);
    Forum().SetNoReplyThreads({});
    Forum().SetGoneThreads({});
    Forum().SetModeration(false);
    Forum().SetCensoredWord("");
    Forum().SetMessageLimits(10, 0);
    Forum().SetSignInTask(5);
    Forum().ClearRequests();
  }
  static practice::ForumServer& Forum() { return ForumEnvironment::Forum(); }
  static std::string Base() { return Forum().BaseUrl(); }
  static std::string HostLine() { return "Host: 127.0.0.1:" + std::to_string(Forum().Port()); }

  // A user name not used before in this process, so a repeated test
  // (--gtest_repeat) meets a forum that has not seen its user yet.
  static std::string FreshUser(const std::string& stem) {
    static std::atomic<int> made{0};
    return stem + "-" + std::to_string(++made);
  }

  // Signs a user in the way the browser would leave it: the session cookie in the shared store.
  // Returns the session's token.
  static std::string SignIn(const std::string& user = "tester") {
    net::Cookie c;
    c.domain = "127.0.0.1";
    c.name = "vt_auth";
    c.value = Forum().CreateSession(user);
    net::CookieStore::Instance().Set(c);
    return c.value;
  }
};

}  // namespace vantrel::testing
