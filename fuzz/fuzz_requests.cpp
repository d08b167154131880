// The practice forum's reading of requests, on arbitrary bytes. The forum
// reads a request only off a connection, so each input goes, as it is, over a
// fresh loopback connection to a started forum; the write side is then
// closed and the answer read within a bounded time and size. The forum logs
// each request line as its --verbose switch does.
//
// Before sending, "@TOKEN@" becomes the token of a signed-in session and
// "@HASH@" that session's form hash, so that inputs reach a user's routes too.
// An input that starts with "#!" and one byte more sets the forum's switches
// from that byte (its top bit sends the rest to the maker's site instead).
//
// The forum must neither crash nor fall silent: a request whose head came
// whole, without a body to wait for, is answered; every answer is a status
// line, header lines of the forum's own names only (a request never writes a
// header line of its own), and as many bytes as its Content-Length says. The
// logged request line never shows the value of a formhash= or hash= key.
#include "forum_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace vantrel;
using practice::ForumServer;

namespace {

constexpr int kHeadMs = 10000;                 // the longest an answer's head is waited for
constexpr int kBodyMs = 300;                   // and its body after that (a trickled body takes longer)
constexpr std::size_t kAnswerBytes = 1 << 18;  // the most of an answer that is read
constexpr int kRestartEvery = 5000;            // inputs before the forum starts afresh, so its state stays small

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_requests: %s\n", what);
  std::abort();
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsHashKey(std::string_view key) {
  const std::string k = Lower(key);
  return k == "formhash" || k == "hash";
}

// The query with every formhash= and hash= value as "********", piece by piece.
std::string Masked(std::string_view query) {
  std::string out;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    const std::size_t eq = piece.find('=');
    if (eq != std::string_view::npos && IsHashKey(piece.substr(0, eq))) {
      out.append(piece.substr(0, eq + 1)).append("********");
    } else {
      out.append(piece);
    }
    if (amp == std::string_view::npos) return out;
    out += '&';
    query.remove_prefix(amp + 1);
  }
}

// What the forum's log shows of a request line.
void CheckLogged(const practice::RecordedRequest& r) {
  const std::string logged = r.MaskedRequestLine();
  const std::string& line = r.requestLine;
  // A line of three parts whose target holds a query: only the query changes.
  const std::size_t first = line.find(' ');
  const std::size_t last = line.rfind(' ');
  if (first == std::string::npos || last == first || line.find(' ', first + 1) != last ||
      line.compare(last + 1, 5, "HTTP/") != 0)
    return;
  const std::size_t q = line.find('?');
  if (q == std::string::npos) {
    if (logged != line) Fail("a logged line without a query differs from the line");
    return;
  }
  if (q > last) {
    // A '?' in what stands for the version: from there the line is masked to its end.
    if (logged != line.substr(0, q + 1) + Masked(std::string_view(line).substr(q + 1)))
      Fail("a logged line shows a form hash after its version, or differs beyond its hashes");
    return;
  }
  const std::string want =
      line.substr(0, q + 1) + Masked(std::string_view(line).substr(q + 1, last - q - 1)) + line.substr(last);
  if (logged != want) Fail("a logged line shows a form hash, or differs beyond its hashes");
}

struct Forum {
  ForumServer server;
  std::string token;
  std::string hash;
  Forum() {
    server.SetRequestLimit(1);
    server.SetRequestObserver(CheckLogged);
    if (!server.Start(0) || !server.StartMakerSite(0)) Fail("the forum cannot listen");
    token = server.CreateSession("fuzzer");
    hash = ForumServer::FormHashFor(token);
  }
};

Forum& TheForum() {
  static std::unique_ptr<Forum> forum;
  static int served = 0;
  if (!forum || ++served % kRestartEvery == 0) {
    forum.reset();
    forum = std::make_unique<Forum>();
  }
  return *forum;
}

// The switches as one byte gives them; every input sets them all.
void Switch(ForumServer& s, unsigned char b) {
  s.SetAnswers(b & 0x01 ? ForumServer::Answers::Stock : ForumServer::Answers::Plain);
  s.SetModeration((b & 0x02) != 0);
  const ForumServer::Challenge challenges[] = {ForumServer::Challenge::None, ForumServer::Challenge::Code,
                                               ForumServer::Challenge::Question, ForumServer::Challenge::None};
  s.SetChallenge(challenges[(b >> 2) & 3]);
  const ForumServer::Charsets charsets[] = {ForumServer::Charsets::ByThread, ForumServer::Charsets::AllGbk,
                                            ForumServer::Charsets::AllUtf8, ForumServer::Charsets::ByThread};
  s.SetCharsets(charsets[(b >> 4) & 3]);
  const bool strict = (b & 0x40) != 0;
  s.SetClosedThreads(strict ? std::set<std::string>{"2295529"} : std::set<std::string>{});
  s.SetNoReplyThreads(strict ? std::set<std::string>{"2295530"} : std::set<std::string>{});
  s.SetGoneThreads(strict ? std::set<std::string>{"2295531"} : std::set<std::string>{});
  s.SetMinReplyGapSeconds(strict ? 1 : 0);
  s.SetHourlyCap(strict ? 3 : 0);
  s.SetBanAfter(strict ? 5 : 0);
  s.SetCensoredWord(strict ? "censored" : "");
  s.SetMessageLimits(10, strict ? 200 : 0);
  s.SetDrawNeedsPosts(strict ? 2 : 1);
  s.SetPublishedVersion(strict ? "" : "1.0");
}

void ReplaceAll(std::string& s, std::string_view what, const std::string& with) {
  for (std::size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += with.size())
    s.replace(at, what.size(), with);
}

// A request that asked for it may be told to go on before its answer.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

uint16_t PortOf(const std::string& url) { return static_cast<uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))); }

struct Exchange {
  std::string answer;
  bool ended = false;  // the forum closed the connection within the time and the size read
};

Exchange Send(uint16_t port, const std::string& request) {
  Exchange x;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // A signal (libFuzzer's timer) may cut the wait short; the connection goes on being made.
    int error = errno;
    if (error == EINTR) {
      pollfd p{fd, POLLOUT, 0};
      while (::poll(&p, 1, kHeadMs) < 0 && errno == EINTR) {
      }
      socklen_t len = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    }
    if (error != 0) {
      std::fprintf(stderr, "fuzz_requests: connect: %s\n", std::strerror(error));
      Fail("the forum does not take a connection");
    }
  }
  std::string_view rest = request;
  while (!rest.empty()) {
    const ssize_t n = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the forum may refuse before the whole request is sent
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_WR);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeadMs);
  bool headCame = false;
  char chunk[16384];
  while (x.answer.size() < kAnswerBytes) {
    if (!headCame &&
        x.answer.find("\r\n\r\n", x.answer.rfind(kContinue, 0) == 0 ? kContinue.size() : 0) != std::string::npos) {
      headCame = true;
      deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(kBodyMs));
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      x.ended = true;  // closed, or reset after a refusal
      break;
    }
    x.answer.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return x;
}

// One answer at the start of `a`: its head checked. Returns the bytes after
// it, or nullopt when it has not come whole (then nothing after it is looked
// at). `bodiless`: the answer to HEAD, whose length is not followed by a body.
std::optional<std::string_view> CheckOneAnswer(std::string_view a, bool bodiless, bool ended, bool* closes) {
  if (a.size() < 13 || a.substr(0, 9) != "HTTP/1.1 " || !std::isdigit(static_cast<unsigned char>(a[9])) ||
      !std::isdigit(static_cast<unsigned char>(a[10])) || !std::isdigit(static_cast<unsigned char>(a[11])) ||
      a[12] != ' ')
    Fail("an answer without a status line");
  const std::size_t end = a.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (ended) Fail("an answer whose head never ends");
    return std::nullopt;
  }
  std::string_view head = a.substr(0, end);
  const std::string_view body = a.substr(end + 4);
  head.remove_prefix(
      std::min(head.size(), head.find("\r\n") == std::string_view::npos ? head.size() : head.find("\r\n") + 2));
  // Retry-After comes with the stock forum's "System Error" page.
  static const std::vector<std::string> kNames = {"server",   "content-type", "content-length", "cache-control",
                                                  "location", "set-cookie",   "connection",     "retry-after"};
  long long length = -1;
  int cookies = 0;
  *closes = false;
  while (!head.empty()) {
    const std::size_t e = head.find("\r\n");
    const std::string_view line = head.substr(0, e);
    head.remove_prefix(e == std::string_view::npos ? head.size() : e + 2);
    if (line.find_first_of("\r\n") != std::string_view::npos) Fail("an answer's header line holds a bare line end");
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) Fail("an answer's header line without a name");
    const std::string name = Lower(line.substr(0, colon));
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end())
      Fail("an answer holds a header the forum does not write");
    if (name == "set-cookie" && ++cookies > 1) Fail("an answer sets more than one cookie");
    if (name == "connection") *closes = true;  // the forum writes it only as "Connection: close"
    if (name == "content-length") {
      const std::string value(line.substr(colon + 1));
      if (length != -1) Fail("an answer with two lengths");
      length = std::atoll(value.c_str());
    }
  }
  if (length < 0) Fail("an answer without a length");
  // The answer to a HEAD request further on is known by the next answer right after its head.
  if (bodiless || (length > 0 && body.substr(0, 9) == "HTTP/1.1 ")) return body;
  if (body.size() < static_cast<std::size_t>(length)) {
    if (ended) Fail("an answer's body is shorter than it says");
    return std::nullopt;
  }
  return body.substr(static_cast<std::size_t>(length));
}

// What came back: one answer, then on a connection the forum keeps, one to
// each further request it read, each whole; nothing after an answer that
// says the connection closes.
void CheckAnswer(const std::string& request, const Exchange& x) {
  // Each request with a body still to come may be told to go on first,
  // the second on a kept connection as much as the first.
  const auto skipContinue = [](std::string_view s) {
    if (s.substr(0, kContinue.size()) == kContinue) s.remove_prefix(kContinue.size());
    return s;
  };
  std::string_view a = skipContinue(x.answer);

  const std::size_t headEnd = request.find("\r\n\r\n");
  const bool mustAnswer =
      headEnd != std::string::npos && Lower(request.substr(0, headEnd)).find("content-length") == std::string::npos;
  if (a.empty()) {
    if (mustAnswer && x.ended) Fail("a whole request was not answered");
    if (mustAnswer && !x.ended) Fail("a whole request got no answer in time");
    return;
  }
  const bool ended = x.ended && x.answer.size() < kAnswerBytes;
  bool bodiless = request.rfind("HEAD ", 0) == 0;
  // A HEAD further on: its answer may be the last, with nothing after its head.
  const bool headLater = request.find("\r\n\r\nHEAD ") != std::string::npos;
  for (std::optional<std::string_view> rest = a; rest && !rest->empty(); bodiless = false) {
    if (const std::size_t e = rest->find("\r\n\r\n"); headLater && e != std::string_view::npos && e + 4 == rest->size())
      bodiless = true;
    bool closes = false;
    rest = CheckOneAnswer(*rest, bodiless, ended, &closes);
    if (rest && !rest->empty() && closes) Fail("bytes after an answer that closes the connection");
    if (rest) rest = skipContinue(*rest);
  }
}

// A request line and header lines as the forum records them, looked at directly.
void CheckRecord(const std::string& request) {
  practice::RecordedRequest r;
  const std::size_t headEnd = request.find("\r\n\r\n");
  const std::string_view head = std::string_view(request).substr(0, headEnd);
  const std::size_t lineEnd = head.find("\r\n");
  r.requestLine = std::string(head.substr(0, lineEnd));
  if (lineEnd != std::string_view::npos) {
    std::string_view rest = head.substr(lineEnd + 2);
    while (true) {
      const std::size_t e = rest.find("\r\n");
      r.headerLines.emplace_back(rest.substr(0, e));
      if (e == std::string_view::npos) break;
      rest.remove_prefix(e + 2);
    }
  }
  (void)r.Method();
  (void)r.Header("Content-Length");
  CheckLogged(r);
  const std::string target = r.Target();
  const std::string body = headEnd == std::string::npos ? std::string() : request.substr(headEnd + 4);
  for (const std::string& form : {target.substr(std::min(target.size(), target.find('?') + 1)), body}) {
    if (practice::MaskFormHashes(form) != Masked(form))
      Fail("a form's hashes are masked otherwise than piece by piece");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string request(reinterpret_cast<const char*>(data), size);
  Forum& forum = TheForum();
  unsigned char switches = 0;
  if (request.size() >= 3 && request.compare(0, 2, "#!") == 0) {
    switches = static_cast<unsigned char>(request[2]);
    request.erase(0, 3);
  }
  Switch(forum.server, switches);
  ReplaceAll(request, "@TOKEN@", forum.token);
  ReplaceAll(request, "@HASH@", forum.hash);
  CheckRecord(request);
  const uint16_t port = PortOf((switches & 0x80) ? forum.server.MakerUrl() : forum.server.BaseUrl());
  CheckAnswer(request, Send(port, request));
  return 0;
}
