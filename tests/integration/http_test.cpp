#include "forum_fixture.h"
#include "net/page_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace vantrel;
using vantrel::testing::FetchPage;
using vantrel::testing::ForumTest;
using vantrel::testing::WebRequest;
using namespace std::string_literals;

namespace {

// The two request kinds name themselves differently: a web request carries this line, a page fetch
// the one below. Whole lines are compared, so a single changed blank or digit fails a test.
const std::string kAgent9 = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string kAgent6 = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// A loopback port on which nothing listens.
int DeadPort() {
  // The port in addr stays 0 from the braces, so bind takes a free one and getsockname writes its
  // number back. After the close no socket listens there, and a connect is refused instead of left
  // waiting.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // getsockname reads len as the room it has in addr, so it must be set before the call.
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  // The port is held in network byte order; a URL needs it in the host's order.
  return ntohs(addr.sin_port);
}

// Keeps the record's order, so one vector comparison checks method, target and protocol version of
// a whole exchange, and that nothing more was sent.
std::vector<std::string> Targets(const std::vector<practice::RecordedRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.requestLine);
  return out;
}

}  // namespace

using HttpWire = ForumTest;

TEST_F(HttpWire, GetAndPostSendTheSameThreeHeaderLines) {
  // The text given with a GET is dropped: the record shows neither a body nor a Content-Length for
  // it.
  WebRequest(Base() + "/status/404", net::Method::kGet, "ignored for GET");
  WebRequest(Base() + "/status/404", net::Method::kPost, "a=1&b=%D6%D0");
  WebRequest(Base() + "/status/404", net::Method::kPost, "");
  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 3u);

  // The whole vector is compared, so the order counts and an extra line such as Cookie would fail
  // too. The Content-Type line goes out even with a GET, which has no body.
  const std::vector<std::string> common = {HostLine(), kAgent9, "Accept: */*", "Accept-Language: zh-cn",
                                           "Content-Type: application/x-www-form-urlencoded"};
  EXPECT_EQ(requests[0].requestLine, "GET /status/404 HTTP/1.1");
  EXPECT_EQ(requests[0].headerLines, common);
  EXPECT_EQ(requests[0].body, "");

  auto post = common;
  // "a=1&b=" is 6 bytes and "%D6%D0" another 6, so 12: the escapes travel as given, neither
  // decoded nor escaped again.
  post.push_back("Content-Length: 12");
  EXPECT_EQ(requests[1].requestLine, "POST /status/404 HTTP/1.1");
  EXPECT_EQ(requests[1].headerLines, post);
  EXPECT_EQ(requests[1].body, "a=1&b=%D6%D0");

  auto empty = common;
  // A POST without a body still states its length, so the server need not wait for more.
  empty.push_back("Content-Length: 0");
  EXPECT_EQ(requests[2].headerLines, empty);
  EXPECT_EQ(requests[2].body, "");
}

TEST_F(HttpWire, FetchPageIsAPlainHttp10Get) {
  const std::string page = FetchPage(Base() + "/forum.php?mod=viewthread&tid=2295529&extra=page%3D201");
  // The page names the thread asked for, which shows that the query arrived whole and the answer
  // came back.
  EXPECT_NE(page.find("tid = parseInt('2295529');</script>"), std::string::npos);
  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "GET /forum.php?mod=viewthread&tid=2295529&extra=page%3D201 HTTP/1.0");
  // Three lines only: unlike a web request, a page fetch sends no Accept-Language and no
  // Content-Type.
  EXPECT_EQ(requests[0].headerLines, (std::vector<std::string>{HostLine(), kAgent6, "Accept: */*"}));
}

TEST_F(HttpWire, TrailingBlankOfTheObjectNameTravelsEscaped) {
  // Blanks separate the parts of a request line, so a raw one would break it. The last blank is
  // escaped, not trimmed, and one inside the query is escaped as well.
  WebRequest(Base() + "/status/404?inajax=1 ", net::Method::kPost, "x");
  FetchPage(Base() + "/status/404?a b");
  EXPECT_EQ(Targets(Forum().Requests()),
            (std::vector<std::string>{"POST /status/404?inajax=1%20 HTTP/1.1", "GET /status/404?a%20b HTTP/1.0"}));
}

// The program's HTTP/1.1 calls to the forum ride the connection the first
// one made, with the same bytes on the wire; a call to another site makes a
// connection of its own and leaves the forum's alone; the HTTP/1.0 page
// fetch stays HTTP/1.0 on a connection of its own that ends with its answer,
// and the forum's kept connection is there for the call after it.
TEST_F(HttpWire, CallsToTheForumKeepTheirConnection) {
  // Places in the record: 0 to 4 are these POSTs, 5 the other site, 6 a forum GET, 7 and 8 the
  // page fetches, 9 the last POST. The checks below depend on this order.
  for (int i = 0; i < 5; ++i) WebRequest(Base() + "/status/404", net::Method::kPost, "a=" + std::to_string(i));
  WebRequest(Forum().MakerUrl() + "/status/404", net::Method::kGet, "");
  WebRequest(Base() + "/status/404", net::Method::kGet, "");
  FetchPage(Base() + "/status/404");
  FetchPage(Base() + "/status/404");
  WebRequest(Base() + "/status/404", net::Method::kPost, "a=9");
  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 10u);
  const int forum = requests[0].connection;
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(requests[i].connection, forum) << i;
    // The bodies "a=0" to "a=4" are 3 bytes each, so even Content-Length is equal and all header
    // lines can be compared. The same goes for "a=9" at the end.
    EXPECT_EQ(requests[i].requestLine, requests[0].requestLine);
    EXPECT_EQ(requests[i].headerLines, requests[0].headerLines);  // the same bytes on a kept connection
  }
  EXPECT_EQ(requests[5].Header("Host"), Forum().MakerUrl().substr(7));
  EXPECT_NE(requests[5].connection, forum);
  EXPECT_EQ(requests[6].connection, forum);
  EXPECT_EQ(requests[7].requestLine, "GET /status/404 HTTP/1.0");
  EXPECT_NE(requests[7].connection, forum);
  EXPECT_NE(requests[7].connection, requests[8].connection);  // each ended after its answer
  EXPECT_NE(requests[8].connection, forum);
  EXPECT_EQ(requests[9].connection, forum);
  EXPECT_EQ(requests[9].headerLines, requests[0].headerLines);
}

TEST_F(HttpWire, EmptyAddressSendsNothing) {
  // The caller gets the same empty text as after a failed transfer.
  EXPECT_EQ(FetchPage(""), "");
  EXPECT_TRUE(Forum().Requests().empty());
}

using HttpResults = ForumTest;

TEST_F(HttpResults, BodyComesBackWholeWhateverTheStatus) {
  EXPECT_EQ(WebRequest(Base() + "/status/404", net::Method::kGet, ""), "not found page");
  EXPECT_EQ(FetchPage(Base() + "/status/404"), "not found page");
  // This body has a zero byte in its middle. The s suffix keeps all 7 bytes of the expected text;
  // a plain literal would end at "abc" and hide a cut body. TextFromBytes does stop at the zero
  // byte, so the same 7 bytes give 3.
  const std::string zero = WebRequest(Base() + "/zero", net::Method::kGet, "");
  EXPECT_EQ(zero, "abc\0def"s);
  EXPECT_EQ(net::TextFromBytes(zero), "abc");
  EXPECT_EQ(FetchPage(Base() + "/zero"), "abc\0def"s);
}

TEST_F(HttpResults, PostAnsweredByRedirectContinuesAsGet) {
  // This redirect names no code, and the second request goes out as a GET. With code=307 the
  // method is kept, as a later table shows.
  const std::string body = WebRequest(Base() + "/redirect?to=/status/404", net::Method::kPost, "a=1");
  EXPECT_EQ(body, "not found page");
  EXPECT_EQ(Targets(Forum().Requests()),
            (std::vector<std::string>{"POST /redirect?to=/status/404 HTTP/1.1", "GET /status/404 HTTP/1.1"}));
}

TEST_F(HttpResults, RedirectsAreBounded) {
  net::TransferLimits limits;
  // Each hop takes one "/redirect?to=" off the target, and five stand before /zero. With 3
  // allowed, the fourth request is still answered by a redirect, which is not followed, so the
  // result is empty.
  limits.maxRedirects = 3;
  net::SetTransferLimits(limits);
  EXPECT_EQ(WebRequest(Base() + "/redirect?to=/redirect?to=/redirect?to=/redirect?to=/redirect?to=/zero",
                       net::Method::kGet, ""),
            "");
  EXPECT_EQ(Forum().Requests().size(), 4u);  // the first request and three redirects, then it gives up
}

TEST_F(HttpResults, UnreachablePortGivesEmptyResultAtOnce) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(DeadPort());
  // A steady clock, because a change of the system time must not count as waiting.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WebRequest(dead + "/x", net::Method::kPost, "a=1"), "");
  EXPECT_EQ(FetchPage(dead + "/x"), "");
  // A refused connection must not wait for the connect limit (60 s).
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(HttpResults, StalledAndResetAnswersEndWithEmptyResult) {
  net::TransferLimits limits;
  // A hanging answer ends only when a limit runs out, so the limit is cut to half a second to keep
  // the test short.
  limits.stall = std::chrono::milliseconds(500);
  net::SetTransferLimits(limits);
  Forum().SetFault(practice::Fault::Hang);
  EXPECT_EQ(WebRequest(Base() + "/zero", net::Method::kGet, ""), "");
  EXPECT_EQ(FetchPage(Base() + "/zero"), "");
  Forum().SetFault(practice::Fault::Reset);
  EXPECT_EQ(WebRequest(Base() + "/zero", net::Method::kGet, ""), "");
  // Three calls, three requests: a failed one is not sent again.
  EXPECT_EQ(Forum().Requests().size(), 3u);
}

TEST_F(HttpResults, AFailureKeepsItsReasonAndSaysItOnStderrWithoutTheQuery) {
  net::TransferLimits limits;
  limits.stall = std::chrono::milliseconds(300);
  net::SetTransferLimits(limits);
  const std::string dead = "http://127.0.0.1:" + std::to_string(DeadPort());
  struct Case {
    const char* name;
    practice::Fault fault;
    std::string base;
    net::Failure failure;
    bool sent;          // the request went out before it failed
    const char* words;  // in the line on stderr
  };
  const Case cases[] = {
      {"refused", practice::Fault::None, dead, net::Failure::kRefused, false, "Couldn't connect"},
      {"stalled", practice::Fault::Hang, Base(), net::Failure::kTimedOut, true, "no byte arrived for 300 ms"},
      {"reset", practice::Fault::Reset, Base(), net::Failure::kBrokenOff, true, "reset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Forum().SetFault(c.fault);
    ::testing::internal::CaptureStderr();
    net::RequestOptions post;
    post.method = net::Method::kPost;
    post.body = "a=1";
    const net::Response r = net::Send(net::RequestKind::kWebRequest, c.base + "/zero?formhash=f00d", post);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.failure, c.failure) << r.error;
    EXPECT_EQ(r.sent, c.sent);
    EXPECT_TRUE(r.NothingAnswered());
    EXPECT_FALSE(r.Completed());
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(said.rfind("vantrel: request failed: POST " + c.base + "/zero after ", 0), 0u) << said;
    EXPECT_NE(said.find(c.words), std::string::npos) << said;
    EXPECT_EQ(said.find("f00d"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  Forum().SetFault(practice::Fault::None);
  ::testing::internal::CaptureStderr();
  const net::Response notFound = net::Send(net::RequestKind::kFetchPage, Base() + "/status/404");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // an answer is no failure, whatever its status
  EXPECT_TRUE(notFound.Completed());
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(notFound.body, "not found page");
}

TEST_F(HttpResults, ProxyEnvironmentIsNotConsulted) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(DeadPort());
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  // Each name leads to a port without a listener, so a client that followed one of them would get
  // an empty result instead of the page.
  for (const char* name : names) ::setenv(name, dead.c_str(), 1);
  const std::string body = WebRequest(Base() + "/status/404", net::Method::kGet, "");
  const std::string page = FetchPage(Base() + "/status/404");
  // The environment belongs to the whole process, so the names are taken out as soon as both calls
  // are done, before the checks.
  for (const char* name : names) ::unsetenv(name);
  EXPECT_EQ(body, "not found page");
  EXPECT_EQ(page, "not found page");
  EXPECT_EQ(Forum().Requests().size(), 2u);
}

// Servers that try to take the session elsewhere or hold a request forever.
TEST_F(HttpResults, HostileAnswersEndAsTheyShouldAndCookiesStayWithTheirHost) {
  net::TransferLimits limits;
  limits.total = std::chrono::milliseconds(1500);
  limits.maxBody = 1u << 20;
  net::SetTransferLimits(limits);
  const std::string elsewhere = "http://localhost:" + std::to_string(Forum().Port());  // another cookie host
  struct Case {
    const char* name;
    std::string target;
    net::Method method;
    net::Failure failure;
    std::vector<std::string> requestLines;  // what the server saw, in order
    std::vector<std::string> cookieHosts;   // where the store keeps cookie "c"
  };
  const Case cases[] = {
      {"307 of a POST to another host",
       "/redirect?code=307&to=" + elsewhere + "/zero",
       net::Method::kPost,
       net::Failure::kRedirectRefused,
       {"POST /redirect?code=307&to=" + elsewhere + "/zero HTTP/1.1"},
       {}},
      {"302 to another host carrying a cookie",
       "/redirect?to=" + elsewhere + "/zero&cookie=c=1",
       net::Method::kGet,
       net::Failure::kRedirectRefused,
       {"GET /redirect?to=" + elsewhere + "/zero&cookie=c=1 HTTP/1.1"},
       {"127.0.0.1"}},
      {"307 of a POST on the same host",
       "/redirect?code=307&to=/status/404&cookie=c=2",
       net::Method::kPost,
       net::Failure::kNone,
       {"POST /redirect?code=307&to=/status/404&cookie=c=2 HTTP/1.1", "POST /status/404 HTTP/1.1"},
       {"127.0.0.1"}},
      {"a byte every 400 ms",
       "/trickle?ms=400&bytes=100",
       net::Method::kGet,
       net::Failure::kTimedOut,
       {"GET /trickle?ms=400&bytes=100 HTTP/1.1"},
       {}},
      {"a 50 MB body",
       "/big?bytes=52428800",
       net::Method::kGet,
       net::Failure::kTooLarge,
       {"GET /big?bytes=52428800 HTTP/1.1"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::CookieStore::Instance().Clear();
    Forum().ClearRequests();
    net::RequestOptions options;
    options.method = c.method;
    options.body = "message=secret";
    ::testing::internal::CaptureStderr();
    const net::Response r = net::Send(net::RequestKind::kWebRequest, Base() + c.target, options);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.failure, c.failure) << r.error;
    EXPECT_LE(r.body.size(), limits.maxBody);
    std::vector<std::string> seen;
    for (const auto& req : Forum().Requests()) {
      seen.push_back(req.requestLine);
      if (req.Method() == "POST") {
        EXPECT_EQ(req.body, "message=secret");
      }
    }
    EXPECT_EQ(seen, c.requestLines);
    std::vector<std::string> hosts;
    for (const auto& cookie : net::CookieStore::Instance().All())
      if (cookie.name == "c") hosts.push_back(cookie.domain);
    EXPECT_EQ(hosts, c.cookieHosts);
  }
}

using Cookies = ForumTest;

TEST_F(Cookies, SessionSetBySignInIsSentByLaterRequests) {
  // Each report replaces this list, so its size is the number of values in the last report, not a
  // sum over several answers.
  std::vector<std::string> heard;
  std::string heardUrl;
  net::CookieStore::Instance().SetListener([&](const std::string& url, const std::vector<std::string>& values) {
    heardUrl = url;
    heard = values;
  });
  WebRequest(Base() + "/member.php?mod=logging&action=login&loginsubmit=yes", net::Method::kPost,
             "username=tester&password=practice");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].rfind("vt_auth=", 0), 0u);

  const auto stored = net::CookieStore::Instance().All();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].name, "vt_auth");
  EXPECT_EQ(stored[0].domain, "127.0.0.1");
  EXPECT_TRUE(stored[0].httpOnly);

  // The sign-in went out before there was a cookie, so it has to leave the record or the loop
  // below would fail on it.
  Forum().ClearRequests();
  WebRequest(Base() + "/status/404", net::Method::kGet, "");
  FetchPage(Base() + "/status/404");
  for (const auto& r : Forum().Requests()) {
    EXPECT_EQ(r.Header("Cookie"), "vt_auth=" + stored[0].value) << r.requestLine;
  }
}

TEST_F(Cookies, SetAndRemoveFromOutsideReachTheWire) {
  net::Cookie c;
  c.domain = "127.0.0.1";
  c.name = "from_browser";
  c.value = "v1";
  net::CookieStore::Instance().Set(c);
  net::Cookie other = c;
  // A cookie of another host must neither be sent to the forum nor vanish when the first one is
  // removed.
  other.domain = "forum.invalid";
  other.name = "elsewhere";
  net::CookieStore::Instance().Set(other);
  WebRequest(Base() + "/status/404", net::Method::kGet, "");

  // Removal goes by domain, path and name. The cookie was set without naming a path and is found
  // under "/".
  net::CookieStore::Instance().Remove("127.0.0.1", "/", "from_browser");
  ASSERT_EQ(net::CookieStore::Instance().All().size(), 1u);  // gone at once, before any request
  WebRequest(Base() + "/status/404", net::Method::kGet, "");

  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Cookie"), "from_browser=v1");
  EXPECT_EQ(requests[1].Header("Cookie"), "");
  const auto left = net::CookieStore::Instance().All();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "elsewhere");
}

// A server on loopback that gives one answer, as written, to one request; its address's base is Base().
class OneAnswer {
 public:
  explicit OneAnswer(std::string answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 1) != 0)
      ADD_FAILURE() << "no loopback listener";
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    server_ = std::thread([this, answer = std::move(answer)] {
      const int fd = ::accept(listener_, nullptr, nullptr);
      std::string head;
      char c = 0;
      while (head.find("\r\n\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) head += c;
      (void)!::write(fd, answer.data(), answer.size());
      ::close(fd);
    });
  }
  ~OneAnswer() { Join(); }
  void Join() {
    if (server_.joinable()) server_.join();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread server_;
};

TEST_F(Cookies, HeaderValuesReachTheirReadersAsSent) {
  // A Set-Cookie value goes to the listener with its blanks at the end (found by fuzzing); Retry-After is a number.
  std::vector<std::string> heard;
  net::CookieStore::Instance().SetListener(
      [&](const std::string&, const std::vector<std::string>& values) { heard = values; });
  OneAnswer server(
      "HTTP/1.1 503 Service Unavailable\r\nSet-Cookie: a=1; \r\nSet-Cookie:\tb=2;\thttponly \r\n"
      "Retry-After: 120 \r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  const net::Response r = net::Send(net::RequestKind::kWebRequest, server.Base() + "/forum.php");
  server.Join();
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.retryAfter, "120");
  EXPECT_EQ(heard, (std::vector<std::string>{"a=1; ", "b=2;\thttponly "}));
}

TEST_F(Cookies, ACookieSetWithAnEmptyPathCanBeRemoved) {
  // A one-answer server whose cookie names no path ("path="): the store keeps it as the root's (found by fuzzing).
  OneAnswer server("HTTP/1.1 200 OK\r\nSet-Cookie: gone=1; path=\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  WebRequest(server.Base() + "/forum.php", net::Method::kGet, "");
  server.Join();
  auto has = [] {
    for (const auto& c : net::CookieStore::Instance().All())
      if (c.name == "gone") return true;
    return false;
  };
  ASSERT_TRUE(has());
  // The browser reports its removal with the root's path, as it lists it.
  net::CookieStore::Instance().Remove("127.0.0.1", "/", "gone");
  EXPECT_FALSE(has());
  WebRequest(Base() + "/status/404", net::Method::kGet, "");
  EXPECT_EQ(Forum().Requests().back().Header("Cookie"), "");
}

TEST_F(Cookies, ConcurrentRequestsShareOneStore) {
  // The session is stored before the threads start, so all of them read the same cookie.
  SignIn("many");
  std::atomic<int> pagesWithTid{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      // Each thread asks for a thread number of its own, 2295529 to 2295536, and looks for it in
      // its page; an answer given to the wrong caller would lower the count.
      const std::string tid = std::to_string(2295529 + i);
      const std::string page = FetchPage(Base() + "/forum.php?mod=viewthread&tid=" + tid);
      if (page.find("tid = parseInt('" + tid + "');</script>") != std::string::npos) ++pagesWithTid;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(pagesWithTid.load(), 8);
  const auto requests = Forum().Requests();
  ASSERT_EQ(requests.size(), 8u);
  // The order of arrival is not fixed, so each request gets the same check and none is tied to a
  // thread.
  for (const auto& r : requests) EXPECT_EQ(r.Header("Cookie").rfind("vt_auth=", 0), 0u);
}
