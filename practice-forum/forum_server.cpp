#include "forum_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "forum_pages.h"
#include "forum_text.h"

namespace vantrel::practice {
namespace {

using Clock = std::chrono::steady_clock;
using text::Charset;
using text::FormValue;

// Compared only while the blank line that ends the head is still missing, so the buffer can pass
// this size by one read before 431 is answered.
constexpr size_t kMaxHead = 64 * 1024;
// A declared length above this gets 413 before the body is waited for; a body of exactly 16 MiB
// still passes.
constexpr size_t kMaxBody = 16 * 1024 * 1024;
constexpr int kIdleMs = 15000;          // a client that sends nothing for this long is dropped
constexpr int kKeptIdleMs = 5000;       // a kept connection with no next request for this long is closed
constexpr int kSliceMs = 100;           // every wait wakes this often to notice Stop
constexpr int kDrainMs = 2000;          // after answering, wait this long at most for the client to close
constexpr int kRefusedLingerMs = 1000;  // a connection refused for the cap is read this long at most
constexpr size_t kMaxRefused = 64;      // refused connections waiting for their client to close
// SendFill cuts a fill into pieces of this size from one shared string, so the memory used does
// not grow with the answer.
constexpr size_t kFillChunk = 64 * 1024;
constexpr size_t kMaxCountDigits = 12;  // /big and /trickle sizes stay below 10^12 bytes
// The cookie whose value is the session token: set at sign-in, looked up by TokenOf and
// overwritten with an expired one at sign-out.
constexpr const char* kCookie = "vt_auth";

// The forum's answer phrases; clients classify answers by searching for them.
// The plain set is the short wording; kStock* are the forum's own words for
// the same refusals (ForumServer::Answers::Stock).
constexpr const char* kNotSignedIn = "您尚未登录或完善用户资料";
constexpr const char* kStockNotSignedIn = "抱歉，您尚未登录，没有权限在该版块回帖";
constexpr const char* kStockBadFormHash = "抱歉，您的请求来路不正确或表单验证串不符，无法提交";
constexpr const char* kThreadClosed = "本主题已关闭";
constexpr const char* kStockThreadClosed = "抱歉，本主题已关闭，不再接受新内容";
constexpr const char* kReplied = "非常感谢，回复发布成功，现在将转入主题页，请稍候……";
constexpr const char* kHeld = "回复需要审核，请等待通过";
constexpr const char* kNoSuchThread = "指定的主题不存在或已被删除或正在被审核";
constexpr const char* kThreadGone = "抱歉，指定的主题不存在或已被删除或正在被审核";
constexpr const char* kBanned = "抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，无法访问本站点";
constexpr const char* kWrongCode = "抱歉，验证码填写错误";
constexpr const char* kWrongAnswer = "抱歉，验证问答填写错误";
constexpr const char* kNoReplyRight = "抱歉，您没有权限在该版块回帖";
constexpr const char* kCensored = "抱歉，您填写的内容包含不良信息而无法提交";
constexpr const char* kSorry = "抱歉，";
constexpr const char* kRecommended = "您已成功支持该主题";
constexpr const char* kRecommendedBefore = "您已评价过本主题";
constexpr const char* kSignInFirst = "您需要先登录才能继续本操作";
constexpr const char* kStockRepliedMore = "[ 点击这里转入主题列表 ]";  // the stock success adds a link's words
constexpr const char* kStockNoSuchTask = "抱歉，该任务不存在或已被删除";
constexpr const char* kStockTaskApplied = "任务申请成功";
constexpr const char* kTaskDrawn = "恭喜您，任务已成功完成，获得奖励 金钱 10";
constexpr const char* kNoSuchBoard = "抱歉，指定的版块不存在";
constexpr const char* kNoBoardRight = "抱歉，您没有权限访问该版块";
constexpr const char* kGuideOff = "抱歉，导读功能尚未开启";
// What the GBK edition on PHP 8 shows when its database cannot be reached.
constexpr const char* kPhpDatabaseError = "Uncaught mysqli_sql_exception: Connection refused";
// The stock forum's own upper limit of a message, unless SetMessageLimits names one.
constexpr size_t kStockMaxMessageBytes = 10000;
constexpr auto kCapWindow = std::chrono::hours(1);  // the hourly cap's rolling window

// A fresh account's credit; each accepted reply adds 2 money and 1 point,
// each drawn task reward 10 money.
constexpr long kBaseMoney = 1234;
constexpr long kBasePoints = 567;
// Lowest points of each level. They must stay ascending, because CreditOf searches them with
// upper_bound.
constexpr std::array<long, 9> kLevelFloors = {0, 50, 200, 623, 1000, 2000, 5000, 10000, 50000};

// Says which listener a connection came in on; Route and FaultExempt branch on it.
enum class Site { Forum, Maker };

struct Response {
  int status = 200;
  std::string reason;  // the status line's words; "" = the usual ones for the status
  std::string contentType = "text/html; charset=utf-8";
  std::vector<std::string> headers;
  std::string body;
  // Bytes of 'x' after the body that the connection writes itself, so that a
  // large answer is never held whole: at once, or one every fillGapMs.
  uint64_t fillBytes = 0;
  // 0 sends the fill in large pieces without a pause; above 0 the wait comes before each byte, the
  // first one included.
  int fillGapMs = 0;
};

// Plain also uses this phrase as its body, so a status added here changes both the status line and
// that text.
const char* Reason(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 503:
      return "Service Unavailable";
    default:
      return "Unknown";
  }
}

// Converts the text to the charset it declares, so that header and bytes agree. Callers pass the
// same charset that they gave to the page builder.
Response Html(std::string bodyUtf8, Charset charset = Charset::Utf8, int status = 200) {
  Response r;
  r.status = status;
  r.contentType = std::string("text/html; charset=") + text::CharsetName(charset);
  r.body = text::FromUtf8(bodyUtf8, charset);
  return r;
}

// The address goes into the page escaped but into the header as it stands, so the caller must keep
// line breaks out of it: RedirectAnswer checks for them first, and the other callers pass a fixed
// path.
Response Redirect(const std::string& location) {
  Response r = Html("<html><body><a href=\"" + text::HtmlEscape(location) + "\">moved</a></body></html>\n");
  r.status = 302;
  r.headers.push_back("Location: " + location);
  return r;
}

Response Plain(int status) {
  Response r;
  r.status = status;
  r.body = std::string(Reason(status)) + "\n";
  return r;
}

// Used in two places: by AcceptLoop for a connection past the cap and by Serve for the ServerError
// fault.
Response Busy() {
  Response r = Html(
      "<html><head><title>503 Service Unavailable</title></head><body><h1>503 Service "
      "Unavailable</h1><p>The forum is busy.</p></body></html>\n");
  r.status = 503;
  return r;
}

Response NotFound() {
  Response r;
  r.status = 404;
  r.body = "not found page";
  return r;
}

// The stock forum's answer to a request it turns away before any module sees
// it: 503 with Retry-After on a UTF-8 forum, 200 on the GBK edition.
Response SystemError(Charset charset) {
  Response r = Html(pages::stock::SystemErrorPage(charset), charset, charset == Charset::Utf8 ? 503 : 200);
  if (charset == Charset::Utf8) r.headers.push_back("Retry-After: 3600");
  return r;
}

// A socket bound to 127.0.0.1:port, not yet listening; -1 when the port is taken.
int BoundSocket(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void Wake(int eventFd) {
  const uint64_t one = 1;
  if (eventFd >= 0 && write(eventFd, &one, sizeof one) < 0) {
    // The counter is full: the acceptor has a wake-up pending already.
  }
}

// The deadline of an outage switched by a bool or for a time.
Clock::time_point Until(bool on) { return on ? Clock::time_point::max() : Clock::time_point::min(); }
Clock::time_point Until(std::chrono::milliseconds time) {
  return time.count() > 0 ? Clock::now() + time : Clock::time_point::min();
}

// A number as the stock forum reads one from a query: its leading digits
// ("2')" is 2), without leading zeros; "" when there are none or they make 0.
std::string LeadingNumber(std::string_view s) {
  // The end of the digits is found first, so that only zeros among them are skipped: "007x" gives
  // "7", while "000" and "x7" both give "".
  size_t end = 0;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  size_t start = 0;
  while (start < end && s[start] == '0') ++start;
  return std::string(s.substr(start, end - start));
}

// What the stock forum refuses in the query of a GET, raw or percent-encoded.
bool HoldsRefusedCharacter(std::string_view query) {
  // One search over the decoded text covers both spellings, so tid=2' and tid=2%27 are refused
  // alike.
  return text::PercentDecode(query).find_first_of("'\"<>()") != std::string::npos;
}

// The host name of an address or of a Host header, lower case, without
// scheme, user, port and path.
std::string HostName(std::string_view s) {
  // The order of the cuts matters. The scheme goes first, so that its slashes do not end the host;
  // then the path and query go, so that an @ or a colon inside them is not taken for the user or
  // the port.
  if (const size_t scheme = s.find("://"); scheme != std::string_view::npos) s.remove_prefix(scheme + 3);
  s = s.substr(0, s.find_first_of("/?#"));
  // The last @ counts, as the user part may hold one itself.
  if (const size_t at = s.rfind('@'); at != std::string_view::npos) s.remove_prefix(at + 1);
  // A bracketed IPv6 address keeps its colons, so [::1]:80 gives [::1]; another host ends at its
  // first colon. A bracket that is not closed gives an empty name, because npos + 1 is 0.
  s = s.substr(0, !s.empty() && s.front() == '[' ? s.find(']') + 1 : s.find(':'));
  std::string host(s);
  // The cast keeps bytes above 127 within the range that tolower accepts.
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return host;
}

// `keepAlive`: the connection stays open for the client's next request, as
// HTTP/1.1 has it by default; else the answer says that it closes.
std::string Serialize(const Response& r, bool headOnly, bool keepAlive = false) {
  std::string s =
      "HTTP/1.1 " + std::to_string(r.status) + " " + (r.reason.empty() ? Reason(r.status) : r.reason) + "\r\n";
  s += "Server: vantrel-practice-forum\r\n";
  s += "Content-Type: " + r.contentType + "\r\n";
  s += "Content-Length: " + std::to_string(r.body.size() + r.fillBytes) + "\r\n";
  s += "Cache-Control: no-cache\r\n";
  for (const std::string& h : r.headers) s += h + "\r\n";
  s += keepAlive ? "\r\n" : "Connection: close\r\n\r\n";
  if (!headOnly) s += r.body;
  return s;
}

// The sizes are compared first because std::equal reads as many characters of b as a has.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Rounded up, so that a wait never ends before its deadline.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The cap keeps Clock::time_point::max(), which Serve uses for "no deadline", from overflowing
  // the int that poll takes.
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Loops because send may take only part of the data. MSG_NOSIGNAL makes a client that hung up an
// error here instead of a SIGPIPE that would end the process. A send that blocks fails once Stop
// shuts the socket down.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The local calendar day as one number, the year times 1000 plus the day of the year counted from
// 0: 1 February 2024 is 2024031. Callers only compare it for equality, so a new day begins at
// local midnight.
long Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return (tm.tm_year + 1900L) * 1000 + tm.tm_yday;
}

// The extra fields of a stock refusal for the message limits.
std::string SizeLimits(size_t least, size_t most) {
  // With the starting limits of stock mode this gives 'minpostsize':'10','maxpostsize':'10000'.
  return "'minpostsize':'" + std::to_string(least) + "','maxpostsize':'" + std::to_string(most) + "'";
}

// Worked out from the two counters on each call and stored nowhere, so it cannot drift from them.
// Three replies and one draw make 1234 + 6 + 10 = 1250 money and 567 + 3 = 570 points.
pages::Credit CreditOf(int posts, int draws) {
  pages::Credit c;
  c.money = kBaseMoney + 2L * posts + 10L * draws;
  c.points = kBasePoints + posts;
  // The level is the number of floors at or below the points. A fresh account's 567 points reach
  // 0, 50 and 200, which makes level 3, with 623 - 567 = 56 points to the next.
  c.level =
      static_cast<int>(std::upper_bound(kLevelFloors.begin(), kLevelFloors.end(), c.points) - kLevelFloors.begin());
  // At the top level the index would lie one past the last floor, so nothing is left to reach and
  // the answer is 0.
  c.pointsToNextLevel =
      c.level < static_cast<int>(kLevelFloors.size()) ? kLevelFloors[static_cast<size_t>(c.level)] - c.points : 0;
  return c;
}

// Splits at the first question mark, so later ones stay in the query. Neither part is decoded
// here; the handlers do that per field through FormValue.
struct SplitTarget {
  std::string path;
  std::string query;
  explicit SplitTarget(const std::string& target) {
    const size_t q = target.find('?');
    path = target.substr(0, q);
    if (q != std::string::npos) query = target.substr(q + 1);
  }
};

// A path of the forum as it is inside the forum's folder ("/bbs/forum.php"
// is "/forum.php" in the folder "bbs"); nothing for a path outside it.
std::optional<std::string> InFolder(const std::string& path, const std::string& folder) {
  if (folder.empty()) return path;
  const std::string root = "/" + folder + "/";
  if (path.compare(0, root.size(), root) != 0) return std::nullopt;
  return path.substr(root.size() - 1);
}

// The sign-in pages and the index answer even while a fault is set, so that a
// test or a user can always get a session.
bool FaultExempt(Site site, const SplitTarget& t, const std::string& folder) {
  if (site == Site::Maker) return false;
  const std::optional<std::string> path = InFolder(t.path, folder);
  if (!path) return false;
  if (*path == "/member.php") return true;
  const std::string mod = FormValue(t.query, "mod");
  return (*path == "/forum.php" || *path == "/") && (mod.empty() || mod == "index");
}

// The numbers of a rewrite rule's path: "/forum-2-3.html" with the stem
// "/forum-" and two numbers gives {"2", "3"}; nothing when it does not fit.
std::optional<std::vector<std::string>> RewrittenNumbers(std::string_view path, std::string_view stem, size_t count) {
  constexpr std::string_view kSuffix = ".html";
  if (path.size() <= stem.size() + kSuffix.size() || path.substr(0, stem.size()) != stem ||
      path.substr(path.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  std::string_view rest = path.substr(stem.size(), path.size() - stem.size() - kSuffix.size());
  std::vector<std::string> numbers;
  while (true) {
    const size_t dash = rest.find('-');
    if (!text::AllDigits(rest.substr(0, dash))) return std::nullopt;
    numbers.emplace_back(rest.substr(0, dash));
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  if (numbers.size() != count) return std::nullopt;
  return numbers;
}

// A list's page number as the forum reads it: its leading digits, 1 when there are none.
int PageNumber(std::string_view s) {
  const std::string digits = LeadingNumber(s);
  if (digits.empty()) return 1;
  return digits.size() > 6 ? 1000000 : std::stoi(digits);
}

// What ReadRequest got off the wire.
struct ReadResult {
  bool record = false;   // the head arrived: the request goes into the record
  int refuse = 0;        // status to answer instead of routing (0 = route it)
  bool cut = false;      // the request never came whole (hang-up, idle, deadline): close at once
  bool between = false;  // nothing of a next request came on a kept connection: it ends in order
};

bool BreaksLine(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// /redirect?to=TARGET[&code=301|302|303|307|308][&cookie=NAME=VALUE]. A CR or
// LF would let the query write headers of its own, so it gets 400 instead.
Response RedirectAnswer(std::string_view query) {
  std::string to = FormValue(query, "to");
  if (to.empty()) to = "/";
  bool withCookie = false;
  // The flag tells a cookie field that is there but empty, which is refused below, from one that
  // is absent.
  const std::string cookie = FormValue(query, "cookie", &withCookie);
  const std::string code = FormValue(query, "code");
  if (BreaksLine(to) || BreaksLine(cookie)) return Plain(400);
  const size_t eq = cookie.find('=');
  // A cookie needs a name before its first =, so "=v" and "v" get 400, while "a=" and "a=b=c"
  // pass.
  if (withCookie && (eq == 0 || eq == std::string::npos)) return Plain(400);
  Response r = Redirect(to);
  if (!code.empty()) {
    // Compared with the list before stoi runs, so the conversion sees three digits at most and
    // cannot throw.
    if (code != "301" && code != "302" && code != "303" && code != "307" && code != "308") return Plain(400);
    r.status = std::stoi(code);
  }
  if (withCookie) r.headers.push_back("Set-Cookie: " + cookie + "; path=/");
  return r;
}

// Refuses text that is not digits or is longer than the cap before stoull runs, so the conversion
// cannot overflow. FillAnswer turns the empty result into 400.
std::optional<uint64_t> CountOf(std::string_view query, std::string_view key) {
  const std::string v = FormValue(query, key);
  if (!text::AllDigits(v) || v.size() > kMaxCountDigits) return std::nullopt;
  return std::stoull(v);
}

// /big?bytes=N: N bytes at once. /trickle?ms=M&bytes=N: N bytes, one every M ms.
Response FillAnswer(std::string_view query, bool trickle) {
  const std::optional<uint64_t> bytes = CountOf(query, "bytes");
  // /big has no ms field and takes a gap of 0; /trickle must name one, and ms=0 there also sends
  // without pauses.
  const std::optional<uint64_t> gap = trickle ? CountOf(query, "ms") : std::optional<uint64_t>(0);
  // The limit of 1000000 ms also makes the cast to int below lossless.
  if (!bytes || !gap || *gap > 1000000) return Plain(400);
  Response r;
  r.contentType = "text/plain; charset=utf-8";
  // Only the number travels to the connection; the body itself stays empty.
  r.fillBytes = *bytes;
  r.fillGapMs = static_cast<int>(*gap);
  return r;
}

}  // namespace

// The first line with the name wins, compared without regard to case. A missing header and an
// empty one both give "", so callers cannot tell them apart.
std::string RecordedRequest::Header(const std::string& name) const {
  for (const std::string& line : headerLines) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && EqualsNoCase(std::string_view(line).substr(0, colon), name)) {
      return std::string(Trim(std::string_view(line).substr(colon + 1)));
    }
  }
  return {};
}

// Keeps the line readable but hides the hash in its query: "GET /a?x=1&formhash=12ab HTTP/1.1"
// becomes "GET /a?x=1&formhash=******** HTTP/1.1".
std::string RecordedRequest::MaskedRequestLine() const {
  const size_t q = requestLine.find('?');
  if (q == std::string::npos) return requestLine;
  // The query ends at the blank before the version; a line without a version
  // is masked to its end.
  size_t end = requestLine.rfind(' ');
  // A blank ends the query only if it lies after the question mark and HTTP/ follows it. Otherwise
  // it may be a raw blank inside the query, and cutting there would leave a hash behind it
  // readable.
  if (end == std::string::npos || end < q || requestLine.compare(end + 1, 5, "HTTP/") != 0) end = requestLine.size();
  return requestLine.substr(0, q + 1) + MaskFormHashes(std::string_view(requestLine).substr(q + 1, end - q - 1)) +
         requestLine.substr(end);
}

// Goes through the pieces between ampersands, so a query and a form body are handled alike, and
// copies all but the values of formhash and hash. The stars do not show how long the value was.
std::string MaskFormHashes(std::string_view form) {
  std::string out;
  out.reserve(form.size());
  while (true) {
    const size_t amp = form.find('&');
    const std::string_view piece = form.substr(0, amp);
    const size_t eq = piece.find('=');
    // In a piece without = the key is the whole piece; the test below then copies it unchanged.
    const std::string_view key = piece.substr(0, eq);
    if (eq != std::string_view::npos && (EqualsNoCase(key, "formhash") || EqualsNoCase(key, "hash"))) {
      out.append(piece.substr(0, eq + 1));
      out += "********";
    } else {
      out.append(piece);
    }
    // Tested after the piece is written, so that the last piece is kept and an ampersand is added
    // only where the input had one.
    if (amp == std::string_view::npos) break;
    out += '&';
    form.remove_prefix(amp + 1);
  }
  return out;
}

// A line without a blank names no method: "HEAD" alone is refused with a body like any malformed line.
std::string RecordedRequest::Method() const {
  const std::size_t blank = requestLine.find(' ');
  return blank == std::string::npos ? std::string() : requestLine.substr(0, blank);
}

// An HTTP/1.1 client that did not ask for the close may send its next request on the same connection.
bool RecordedRequest::KeepsConnection() const {
  constexpr std::string_view kVersion = " HTTP/1.1";
  // The version must stand at the very end with something before it. An HTTP/1.0 client therefore
  // gets its connection closed even if it asks to keep it.
  return requestLine.size() > kVersion.size() &&
         requestLine.compare(requestLine.size() - kVersion.size(), kVersion.size(), kVersion) == 0 &&
         !EqualsNoCase(Trim(Header("Connection")), "close");
}

std::string RecordedRequest::Target() const {
  // The target runs from the first blank to the last one, so a raw blank
  // inside it (which a careless client may send) stays visible.
  const size_t first = requestLine.find(' ');
  if (first == std::string::npos) return {};
  const size_t last = requestLine.rfind(' ');
  // A single blank means that the line has no version, so the rest of it is the target.
  if (last == first) return requestLine.substr(first + 1);
  // "GET /a b HTTP/1.1" gives "/a b".
  return requestLine.substr(first + 1, last - first - 1);
}

// One task of one user.
struct TaskState {
  // -1 equals no value of Today, so a task that was not applied for fails the same comparison as
  // one from an earlier day.
  long day = -1;  // of the last application
  // Goes up with each published reply, whether or not the task was applied for; an application
  // sets it back to 0.
  int postsSinceApply = 0;
  bool drawn = false;
};

// The forum's tasks: the sign-in task, and in stock mode the reply reward
// numbered after it; each keeps its own state per user.
enum TaskSlot : size_t { kSignInSlot = 0, kReplyRewardSlot = 1, kTaskSlots = 2 };

// What the forum remembers of a member, kept by name in Impl::users. It outlives the sessions, so
// signing out resets neither the counters nor the wait between replies.
struct UserState {
  // 0 marks a member without a number yet; NewSession gives one out once, and later sign-ins keep
  // it.
  int uid = 0;
  int posts = 0;  // accepted replies
  int draws = 0;
  std::optional<Clock::time_point> lastPost;    // of the last accepted or held reply
  std::deque<Clock::time_point> postsLastHour;  // accepted and held replies, oldest first
  // Thread ids. An insert that fails is how Recommend notices a second vote.
  std::set<std::string> recommended;
  long recommendDay = -1;  // the day of recommendsThatDay
  int recommendsThatDay = 0;
  std::array<TaskState, kTaskSlots> tasks;
};

// Why the forum refuses a fast reply; for the stock answer also the extra
// fields its error handler gets. An empty text: the reply goes through.
struct Refusal {
  // Written out because the constructor below suppresses the implicit one, and ReplyRefusal ends
  // with an empty pair of braces.
  Refusal() = default;
  // Not explicit, so that a return of a braced text, with or without the extra fields, builds a
  // Refusal.
  Refusal(std::string t, std::string e = {}) : text(std::move(t)), extra(std::move(e)) {}
  std::string text;
  std::string extra;
};

// One sign-in, found by its token. A member may hold several at once, each with its own form hash.
struct Session {
  std::string user;
  Clock::time_point created;  // the sign-in, which counts as the registration
};

struct ForumServer::Impl {
  struct Listener {
    int fd = -1;    // bound to the port; accepting only while `listening`
    int wake = -1;  // an eventfd: Stop and the refusal's setters wake the acceptor with it
    uint16_t port = 0;
    bool started = false;
    bool listening = false;
    bool canRefuse = false;  // the forum's web server goes down (SetRefusing); the maker's site does not
    uint64_t asked = 0;      // changes of the refusal asked for, and those the acceptor has carried out
    uint64_t followed = 0;
    std::thread acceptor;
  };
  struct Conn {
    int fd = -1;
    int number = 0;  // RecordedRequest::connection
    Site site = Site::Forum;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> between{false};  // kept open, waiting for the client's next request
  };
  // A published reply as the thread page shows it; posts keeps the same reply in the form that
  // Posts hands out.
  struct StoredReply {
    std::string tid;
    pages::ThreadReply reply;
  };

  mutable std::mutex mu;
  std::condition_variable listenerFollowed;  // the acceptor has carried out a change of the refusal
  std::atomic<bool> stopping{false};
  Listener forum;
  Listener maker;
  std::list<std::unique_ptr<Conn>> conns;

  Fault fault = Fault::None;
  int slowMs = 8000;
  int hangMs = 0;
  int gapSeconds = 0;
  std::set<std::string> closed;
  Charsets charsets = Charsets::ByThread;
  std::string version = "1.0";
  int drawNeeds = 1;
  std::string autoSignIn;  // SetAutoSignIn
  Answers answers = Answers::Plain;
  int banAfter = 0;
  Challenge challenge = Challenge::None;
  int newAccountMinutes = 0;
  int hourlyCap = 0;
  std::set<std::string> noReply;
  std::set<std::string> gone;
  std::set<std::string> moderatedThreads;
  Clock::time_point databaseDownUntil = Clock::time_point::min();
  DatabaseDownStyle databaseDownStyle = DatabaseDownStyle::Release;
  Clock::time_point refuseUntil = Clock::time_point::min();
  Clock::time_point failUntil = Clock::time_point::min();
  bool moderation = false;
  std::string censored;
  size_t minMessageBytes = 10;
  int maxMessageBytes = -1;  // SetMessageLimits; below 0: the mode's own (MaxMessageBytes)
  int signInTask = 5;
  size_t requestLimit = 0;
  size_t maxConns = 64;
  int deadlineMs = 10000;
  bool keepAlive = true;
  Charset boardCharset = Charset::Utf8;
  bool rewrite = false;
  std::string folder;   // SetFolder; "" = the forum at the root
  int connections = 0;  // accepted so far, for RecordedRequest::connection
  std::function<void(const RecordedRequest&)> observer;

  std::deque<RecordedRequest> requests;
  std::vector<AcceptedPost> posts;
  std::vector<AcceptedPost> held;
  std::vector<StoredReply> replies;
  std::vector<std::pair<std::string, std::string>> recommendations;
  // Looking up with [] must follow a successful UserOf, or it would add an empty session under
  // that token.
  std::map<std::string, Session> sessions;  // by token
  std::map<std::string, UserState> users;
  int nextUid = 1;
  // Must stay above 0, because a pid of 0 tells the answer code that the reply was refused.
  int nextPid = 100001;
  std::mt19937_64 rng{std::random_device{}()};

  // --- connections ---

  bool Listen(Listener& l, uint16_t port, Site site);
  void AcceptLoop(Listener* l, Site site);
  // Closes or opens the forum's listening socket as the refusal has it. Holds mu.
  void FollowRefusal(Listener& l);
  // Wakes the acceptor to follow a new refusal and waits until it has.
  void AskAcceptor(std::unique_lock<std::mutex>& lock);
  void Reap();
  void Serve(Conn* c, Site site);
  ssize_t RecvSome(int fd, std::string& buf, Clock::time_point deadline) const;
  // Reads one request from `buf` and the connection; what came beyond it stays in `buf`.
  ReadResult ReadRequest(int fd, std::string& buf, bool kept, RecordedRequest& req, Clock::time_point deadline) const;
  bool Hold(int fd, int ms) const;
  bool SendPatiently(int fd, std::string_view data) const;
  bool SendFill(int fd, uint64_t n, int gapMs) const;
  void Record(const RecordedRequest& req);

  // --- the forum --- (the handlers lock mu themselves)

  Response Route(const RecordedRequest& req, Site site);
  Response Member(const RecordedRequest& req, std::string_view query);
  Response Index(const RecordedRequest& req);
  Response BoardList(const RecordedRequest& req, const std::string& fid, int page, bool newestThreadFirst);
  Response Guide(const RecordedRequest& req);
  Response Thread(const RecordedRequest& req, const std::string& tid);
  Response Reply(const RecordedRequest& req, std::string_view query);
  Response Recommend(const RecordedRequest& req, std::string_view query);
  Response CreditPage(const RecordedRequest& req);
  Response UserGroup(const RecordedRequest& req);
  Response Task(const RecordedRequest& req, std::string_view query);

  // Callers hold mu.
  bool Stock() const { return answers == Answers::Stock; }
  size_t MaxMessageBytes() const;  // 0 = no upper limit
  Response SignInPrompt(const std::string& token);
  Response DatabaseDown(const RecordedRequest& req);
  Response Message(const std::string& token, Charset charset, const std::string& message);
  std::string Root() const { return folder.empty() ? "/" : "/" + folder + "/"; }
  pages::Site SiteOf() const { return pages::Site{boardCharset, Root(), rewrite}; }
  std::string TokenOf(const RecordedRequest& req) const;
  UserState* UserOf(const std::string& token);
  pages::Viewer ViewerOf(const std::string& token);
  std::string NewSession(const std::string& user);
  Charset ThreadCharset(const std::string& tid) const;
  Refusal ReplyRefusal(const RecordedRequest& req, const std::string& token, UserState* user, const std::string& tid,
                       const std::string& message, Charset charset, Clock::time_point now);
};

// ---------------------------------------------------------------------------
// Connections

bool ForumServer::Impl::Listen(Listener& l, uint16_t port, Site site) {
  const int fd = BoundSocket(port);
  if (fd < 0) return false;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // A forum started while it refuses holds its port without listening.
  const bool refuse = site == Site::Forum && Clock::now() < refuseUntil;
  if ((!refuse && listen(fd, 64) != 0) || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(fd);
    return false;
  }
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    close(fd);
    return false;
  }
  l.fd = fd;
  l.wake = wake;
  l.port = ntohs(addr.sin_port);
  l.started = true;
  l.listening = !refuse;
  l.canRefuse = site == Site::Forum;
  l.acceptor = std::thread(&Impl::AcceptLoop, this, &l, site);
  return true;
}

void ForumServer::Impl::FollowRefusal(Listener& l) {
  const bool refuse = Clock::now() < refuseUntil;
  if (refuse && l.listening) {
    // Nothing listens on the port, so a client's connect is refused; the
    // socket bound in its place keeps the port for the forum's return.
    close(l.fd);
    l.fd = BoundSocket(l.port);
    l.listening = false;
    for (const auto& c : conns) {
      if (c->site == Site::Forum && c->between && c->fd >= 0) shutdown(c->fd, SHUT_RDWR);
    }
  } else if (!refuse && !l.listening) {
    if (l.fd < 0) l.fd = BoundSocket(l.port);
    if (l.fd >= 0 && listen(l.fd, 64) == 0) l.listening = true;
  }
  l.followed = l.asked;
}

void ForumServer::Impl::AskAcceptor(std::unique_lock<std::mutex>& lock) {
  Listener& l = forum;
  if (!l.started) return;  // Listen follows the refusal when the forum starts
  const uint64_t ask = ++l.asked;
  Wake(l.wake);
  listenerFollowed.wait_for(lock, std::chrono::seconds(2), [&] { return l.followed >= ask || stopping || !l.started; });
}

void ForumServer::Impl::AcceptLoop(Listener* l, Site site) {
  // A connection past the cap gets 503 at once and no thread; it is then read
  // here until its client closes, so that closing it over an unread request
  // does not reset the connection before the client has read the answer.
  struct Refused {
    int fd;
    Clock::time_point until;
  };
  static const std::string busy = Serialize(Busy(), false);
  constexpr size_t kFirstRefused = 2;  // polled[0] is the wake-up, polled[1] the listening socket
  std::deque<Refused> refused;
  std::vector<pollfd> polled;
  while (!stopping) {
    int listening = -1;
    {
      std::lock_guard lock(mu);
      if (l->canRefuse) FollowRefusal(*l);
      if (l->listening) listening = l->fd;
    }
    listenerFollowed.notify_all();
    polled.assign({pollfd{l->wake, POLLIN, 0}, pollfd{listening, POLLIN, 0}});  // poll skips a negative fd
    for (const Refused& r : refused) polled.push_back(pollfd{r.fd, POLLIN, 0});
    const int ready = poll(polled.data(), polled.size(), kSliceMs);
    if (ready > 0 && (polled[0].revents & POLLIN)) {
      uint64_t wakes = 0;
      if (read(l->wake, &wakes, sizeof wakes) < 0) {
        // Another wake-up took the count first; nothing is lost.
      }
    }
    const auto now = Clock::now();
    std::deque<Refused> open;
    for (size_t i = 0; i < refused.size(); ++i) {
      bool gone = now >= refused[i].until;
      char sink[4096];
      for (int reads = 0; !gone && polled[i + kFirstRefused].revents != 0 && reads < 16; ++reads) {
        const ssize_t n = recv(refused[i].fd, sink, sizeof sink, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n == 0 || (n < 0 && errno != EINTR)) gone = true;
      }
      if (gone)
        close(refused[i].fd);
      else
        open.push_back(refused[i]);
    }
    refused.swap(open);
    if (ready > 0 && listening >= 0 && (polled[1].revents & POLLIN)) {
      const int fd = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        std::lock_guard lock(mu);
        if (stopping) {
          close(fd);
          break;
        }
        // A kept connection that waits for its client's next request holds no place.
        const auto serving =
            std::count_if(conns.begin(), conns.end(), [](const auto& c) { return !c->done && !c->between; });
        if (static_cast<size_t>(serving) >= maxConns) {
          send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
          shutdown(fd, SHUT_WR);
          if (refused.size() >= kMaxRefused) {
            close(refused.front().fd);
            refused.pop_front();
          }
          refused.push_back(Refused{fd, now + std::chrono::milliseconds(kRefusedLingerMs)});
        } else {
          auto conn = std::make_unique<Conn>();
          conn->fd = fd;
          conn->number = ++connections;
          conn->site = site;
          Conn* raw = conn.get();
          conns.push_back(std::move(conn));
          raw->thread = std::thread(&Impl::Serve, this, raw, site);
        }
      }
    }
    Reap();
  }
  for (const Refused& r : refused) close(r.fd);
}

// Moves finished connections to a local list under the lock and joins them after letting it go, so
// that waiting for a thread does not block the handlers.
void ForumServer::Impl::Reap() {
  std::list<std::unique_ptr<Conn>> finished;
  {
    std::lock_guard lock(mu);
    for (auto it = conns.begin(); it != conns.end();) {
      // Taken before the splice, after which the iterator belongs to the other list.
      auto next = std::next(it);
      if ((*it)->done) finished.splice(finished.end(), conns, it);
      it = next;
    }
  }
  for (auto& c : finished) c->thread.join();
}

// Appends the result of one read to buf. Returns its size, 0 when the client closed, and -1 on an
// error, at the deadline or when Stop begins; the callers treat 0 and -1 alike.
ssize_t ForumServer::Impl::RecvSome(int fd, std::string& buf, Clock::time_point deadline) const {
  char chunk[8192];
  while (!stopping) {
    const int left = RemainingMs(deadline);
    if (left == 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, std::min(left, kSliceMs));
    if (ready < 0 && errno != EINTR) return -1;
    // A slice that ran out or an interrupted poll goes round again, where stopping and the
    // deadline are checked.
    if (ready <= 0) continue;
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n > 0) buf.append(chunk, static_cast<size_t>(n));
    return n;
  }
  return -1;
}

ReadResult ForumServer::Impl::ReadRequest(int fd, std::string& buf, bool kept, RecordedRequest& req,
                                          Clock::time_point deadline) const {
  ReadResult result;
  // The idle limit starts anew with each read while the deadline stays put, so a client that sends
  // a byte now and then is still cut off when a deadline is set.
  const auto until = [&] { return std::min(Clock::now() + std::chrono::milliseconds(kIdleMs), deadline); };
  size_t headEnd;
  while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
    if (buf.size() > kMaxHead) {
      result.refuse = 431;
      return result;
    }
    // On a kept connection the client may take its time for the next request, or close.
    const bool waiting = kept && buf.empty();
    if (RecvSome(fd, buf,
                 waiting ? std::min(Clock::now() + std::chrono::milliseconds(kKeptIdleMs), deadline) : until()) <= 0) {
      // Only a kept connection that has sent nothing further ends in order. A new one that stays
      // silent, or one that stops inside a head, counts as cut.
      result.cut = !waiting || !buf.empty();
      result.between = !result.cut;
      return result;
    }
  }
  // A view into buf, so its parts are copied into req before buf grows or is erased below.
  std::string_view head(buf.data(), headEnd);
  const size_t lineEnd = head.find("\r\n");
  req.requestLine = std::string(head.substr(0, lineEnd));
  // With no header lines the head holds no line end at all, since the search stopped at the first
  // of the four closing bytes.
  if (lineEnd != std::string_view::npos) {
    std::string_view rest = head.substr(lineEnd + 2);
    while (true) {
      const size_t e = rest.find("\r\n");
      req.headerLines.emplace_back(rest.substr(0, e));
      if (e == std::string_view::npos) break;
      rest.remove_prefix(e + 2);
    }
  }
  // Set before the checks that follow, so that a request they refuse is recorded as well, though
  // without its body.
  result.record = true;
  if (req.requestLine.find(' ') == std::string::npos) {
    result.refuse = 400;
    return result;
  }
  if (!req.Header("Transfer-Encoding").empty()) {
    result.refuse = 411;  // bodies are read by Content-Length only
    return result;
  }
  size_t length = 0;
  const std::string lengthText = req.Header("Content-Length");
  if (!lengthText.empty()) {
    // Nine digits at most keep stoul within its range; 999999999 passes here and is then caught by
    // the size limit.
    if (!text::AllDigits(lengthText) || lengthText.size() > 9) {
      result.refuse = 400;
      return result;
    }
    length = std::stoul(lengthText);
    if (length > kMaxBody) {
      result.refuse = 413;
      return result;
    }
  }
  const size_t bodyStart = headEnd + 4;
  // Sent only while part of the body is missing, as a client that has sent it all needs no
  // go-ahead. It comes after the length checks, so a body that is too large is refused before the
  // client starts on it.
  if (buf.size() - bodyStart < length && EqualsNoCase(req.Header("Expect"), "100-continue")) {
    SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  while (buf.size() - bodyStart < length) {
    if (RecvSome(fd, buf, until()) <= 0) {
      result.record = false;  // the body never came whole
      result.cut = true;
      return result;
    }
  }
  req.body = buf.substr(bodyStart, length);
  // Kept beside the body because Record shortens the body it stores.
  req.bodyLength = length;
  buf.erase(0, bodyStart + length);
  return result;
}

// Waits ms milliseconds while watching the client. True means that the time is up and the
// connection still stands; false means that the client left or Stop began.
bool ForumServer::Impl::Hold(int fd, int ms) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  char sink[1024];
  while (!stopping) {
    int slice = kSliceMs;
    if (ms > 0) {
      const int left = RemainingMs(deadline);
      if (left == 0) return true;
      slice = std::min(left, kSliceMs);
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, slice) > 0) {
      // Reading is how a hang-up shows, since poll reports it as readable too. Data that the
      // client sends meanwhile is dropped.
      const ssize_t n = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return false;  // the client hung up
    }
  }
  return false;
}

// Like SendAll, but gives up when Stop begins or the client has read nothing
// for kIdleMs, so that a client that stops reading cannot hold a thread.
bool ForumServer::Impl::SendPatiently(int fd, std::string_view data) const {
  auto progress = Clock::now();
  while (!data.empty()) {
    if (stopping) return false;
    pollfd p{fd, POLLOUT, 0};
    const int ready = poll(&p, 1, kSliceMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) {
      // Measured from the last bytes that went out, so a slow reader may take as long as it likes
      // if it accepts something within each 15 seconds.
      if (Clock::now() - progress >= std::chrono::milliseconds(kIdleMs)) return false;
      continue;
    }
    // poll promises room for some bytes, not for all of them. Without MSG_DONTWAIT the call could
    // block on the rest, and stopping would go unseen.
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) return false;  // the client hung up
    data.remove_prefix(static_cast<size_t>(n));
    progress = Clock::now();
  }
  return true;
}

bool ForumServer::Impl::SendFill(int fd, uint64_t n, int gapMs) const {
  static const std::string chunk(kFillChunk, 'x');
  while (n > 0) {
    // The pause comes before each byte, so /trickle?ms=100&bytes=5 takes about 500 ms; a client
    // that hangs up ends it early.
    if (gapMs > 0 && !Hold(fd, gapMs)) return false;
    // Without a gap, 130000 bytes go out as 65536 and then 64464.
    const size_t piece = gapMs > 0 ? 1 : static_cast<size_t>(std::min<uint64_t>(n, chunk.size()));
    if (!SendPatiently(fd, std::string_view(chunk).substr(0, piece))) return false;
    n -= piece;
  }
  return true;
}

// Stores a copy with a shortened body and the full bodyLength. The time comes from the steady
// clock, so it serves to measure the distance between requests, not to tell the time of day.
void ForumServer::Impl::Record(const RecordedRequest& req) {
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
  const RecordedRequest kept{
      req.requestLine, req.headerLines, req.body.substr(0, kRecordedBodyBytes), req.bodyLength, now, req.connection};
  std::function<void(const RecordedRequest&)> notify;
  {
    std::lock_guard lock(mu);
    requests.push_back(kept);
    // A loop, as SetRequestLimit may have lowered the limit by more than one since the last
    // request.
    if (requestLimit > 0) {
      while (requests.size() > requestLimit) requests.pop_front();
    }
    // Copied under the lock but called without it, so the observer may call the server's own
    // getters, and another thread may replace it meanwhile.
    notify = observer;
  }
  if (notify) notify(kept);
}

void ForumServer::Impl::Serve(Conn* c, Site site) {
  const int fd = c->fd;
  bool orderlyClose = true;  // false for the reset fault and a request that never came whole
  std::string pending;       // what came beyond the last request: the start of the next
  for (bool kept = false; !stopping;) {
    Clock::time_point deadline = Clock::time_point::max();
    bool keepOpen;
    {
      std::lock_guard lock(mu);
      const auto now = Clock::now();
      // Under the lock FollowRefusal holds: a kept connection either ends
      // here or is marked waiting before the forum's web server goes down.
      if (kept && site == Site::Forum && now < refuseUntil) break;
      if (deadlineMs > 0) deadline = now + std::chrono::milliseconds(deadlineMs);
      keepOpen = keepAlive;
      c->between = kept && pending.empty();
    }
    RecordedRequest req;
    req.connection = c->number;
    const ReadResult read = ReadRequest(fd, pending, kept, req, deadline);
    c->between = false;
    if (read.between) break;
    if (read.record) Record(req);
    keepOpen = keepOpen && read.record && read.refuse == 0 && !read.cut && req.KeepsConnection();
    const bool headOnly = req.Method() == "HEAD";  // answered without a body, refused or not
    if (read.cut) {
      orderlyClose = false;
    } else if (read.refuse != 0) {
      SendAll(fd, Serialize(Plain(read.refuse), headOnly));
    } else if (read.record) {
      Fault f;
      int slow;
      int hang;
      {
        std::lock_guard lock(mu);
        const auto now = Clock::now();
        f = FaultExempt(site, SplitTarget(req.Target()), folder) ? Fault::None : fault;
        // A failing web server answers 503 whatever the fault, the pages faults leave alone too.
        if (site == Site::Forum && now < failUntil) f = Fault::ServerError;
        // A web server going down keeps no connection for a next request.
        if (site == Site::Forum && now < refuseUntil) keepOpen = false;
        slow = slowMs;
        hang = hangMs;
      }
      // Under a fault the request is not acted on (no reply is accepted), except
      // that a slow forum acts on it once the delay is over. A fault ends the connection.
      keepOpen = keepOpen && f == Fault::None;
      std::optional<Response> response;
      switch (f) {
        case Fault::None:
          response = Route(req, site);
          break;
        case Fault::Slow:
          if (Hold(fd, slow)) response = Route(req, site);
          break;
        case Fault::Hang:
          Hold(fd, hang);
          break;
        case Fault::Reset: {
          const linger hard{1, 0};
          setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
          orderlyClose = false;
          break;
        }
        case Fault::ServerError:
          response = Busy();
          break;
      }
      // An answer streamed in pieces (fillBytes) is sent whole before the next request is read.
      if (response) {
        if (SendAll(fd, Serialize(*response, headOnly, keepOpen)) && !headOnly) {
          keepOpen = SendFill(fd, response->fillBytes, response->fillGapMs) && keepOpen;
        } else if (!headOnly) {
          keepOpen = false;
        }
      } else {
        keepOpen = false;
      }
    }
    if (!keepOpen) break;
    kept = true;
  }
  if (orderlyClose && !stopping) {
    // Half-close and let the client read the answer and close first, so that
    // bytes it sent beyond the request do not turn the close into a reset.
    shutdown(fd, SHUT_WR);
    std::string sink;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kDrainMs);
    while (RecvSome(fd, sink, deadline) > 0) sink.clear();
  }
  {
    std::lock_guard lock(mu);
    close(c->fd);
    c->fd = -1;
  }
  c->done = true;
}

// ---------------------------------------------------------------------------
// The forum

std::string ForumServer::Impl::TokenOf(const RecordedRequest& req) const {
  // Looks through the Cookie lines pair by pair and returns the first value under the session
  // cookie's name that belongs to a live session, so an old cookie beside a good one does not
  // matter. A token that is not empty is therefore known to sessions; "" means a guest.
  for (const std::string& line : req.headerLines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || !EqualsNoCase(std::string_view(line).substr(0, colon), "Cookie")) continue;
    std::string_view rest = std::string_view(line).substr(colon + 1);
    while (!rest.empty()) {
      const size_t semi = rest.find(';');
      const std::string_view pair = Trim(rest.substr(0, semi));
      const size_t eq = pair.find('=');
      if (eq != std::string_view::npos && pair.substr(0, eq) == kCookie) {
        const std::string token(pair.substr(eq + 1));
        if (sessions.count(token)) return token;
      }
      if (semi == std::string_view::npos) break;
      rest.remove_prefix(semi + 1);
    }
  }
  return {};
}

// Null for a guest. The pointer leads into users, a std::map, so it stays valid when other members
// are added.
UserState* ForumServer::Impl::UserOf(const std::string& token) {
  const auto s = sessions.find(token);
  if (token.empty() || s == sessions.end()) return nullptr;
  return &users[s->second.user];
}

pages::Viewer ForumServer::Impl::ViewerOf(const std::string& token) {
  pages::Viewer v;
  // A guest has a form hash too, the one for an empty token, and in stock mode Reply compares a
  // guest's form with it.
  v.formhash = FormHashFor(token);
  if (const UserState* u = UserOf(token)) {
    v.name = sessions[token].user;
    v.uid = u->uid;
    v.group = pages::GroupOf(CreditOf(u->posts, u->draws).points);
  }
  return v;
}

std::string ForumServer::Impl::NewSession(const std::string& user) {
  std::string token;
  // Two rounds of two pieces, 128 random bits in all.
  for (int i = 0; i < 2; ++i)
    token += text::Hex8(static_cast<uint32_t>(rng())) + text::Hex8(static_cast<uint32_t>(rng()));
  sessions[token] = Session{user, Clock::now()};
  UserState& u = users[user];
  if (u.uid == 0) u.uid = nextUid++;
  return token;
}

Charset ForumServer::Impl::ThreadCharset(const std::string& tid) const {
  if (charsets == Charsets::AllGbk) return Charset::Gbk;
  if (charsets == Charsets::AllUtf8) return Charset::Utf8;
  // Such an id has no last digit to go by. The test also guards the arithmetic on back() below.
  if (!text::AllDigits(tid)) return Charset::Gbk;
  // The last digit decides: thread 1235 is GBK and thread 1234 is UTF-8, so a client can pick a
  // charset by its choice of thread.
  return (tid.back() - '0') % 2 == 1 ? Charset::Gbk : Charset::Utf8;
}

size_t ForumServer::Impl::MaxMessageBytes() const {
  // A configured 0 counts as well and lifts the limit in stock mode too; only a negative value
  // leaves the choice to the mode.
  if (maxMessageBytes >= 0) return static_cast<size_t>(maxMessageBytes);
  return Stock() ? kStockMaxMessageBytes : 0;
}

Response ForumServer::Impl::Message(const std::string& token, Charset charset, const std::string& message) {
  if (!Stock()) return Html(pages::MessagePage(charset, message), charset);
  return Html(pages::stock::MessagePage(charset, ViewerOf(token), message, false), charset);
}

// What a guest gets from the pages that need a session.
Response ForumServer::Impl::SignInPrompt(const std::string& token) {
  // Both forms go out with status 200, so a client has to recognise the prompt by its text.
  if (!Stock()) return Html(pages::SignInPromptPage());
  return Html(pages::stock::MessagePage(Charset::Utf8, ViewerOf(token), kSignInFirst, false));
}

// The HTTP client's test paths, which stay at the root when the forum is in a folder.
Response HelperAnswer(const std::string& path, std::string_view query) {
  if (path == "/big") return FillAnswer(query, false);
  if (path == "/trickle") return FillAnswer(query, true);
  if (path == "/status/404") return NotFound();
  if (path == "/zero") {
    Response r;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::string("abc\0def", 7);
    return r;
  }
  return NotFound();
}

// The engine's page for a database it cannot reach, in the style set.
Response ForumServer::Impl::DatabaseDown(const RecordedRequest& req) {
  std::string host = req.Header("Host");
  if (host.empty()) host = "127.0.0.1:" + std::to_string(forum.port);
  if (databaseDownStyle == DatabaseDownStyle::Gbk) {
    return Html(pages::stock::SystemErrorPage(Charset::Gbk, host, kPhpDatabaseError), Charset::Gbk);
  }
  const std::string backTrace = text::Hex8(static_cast<uint32_t>(rng())) + text::Hex8(static_cast<uint32_t>(rng()));
  Response r =
      Html(pages::stock::DatabaseErrorPage(host, "127.0.0.1", std::time(nullptr), backTrace), Charset::Utf8, 503);
  r.reason = "Service Temporarily Unavailable";
  r.headers.push_back("Retry-After: 3600");
  return r;
}

Response ForumServer::Impl::Route(const RecordedRequest& req, Site site) {
  const SplitTarget target(req.Target());
  const std::string_view query = target.query;
  if (site == Site::Maker) {
    if (target.path == "/Bypass/BYP2-3.html") {
      std::lock_guard lock(mu);
      return Html(pages::MakerUpdatePage(version));
    }
    if (target.path == "/") return Html(pages::MakerIndexPage());
    return NotFound();
  }
  std::string folderName;
  bool rewriteOn;
  {
    std::lock_guard lock(mu);
    folderName = folder;
    rewriteOn = rewrite;
  }
  const std::optional<std::string> inFolder = InFolder(target.path, folderName);
  const std::string path = inFolder.value_or(target.path);
  // The forum's own pages need the database; the web server's paths and the client's helpers do not.
  const bool forumPage =
      inFolder && (path == "/forum.php" || path == "/" || path == "/member.php" || path == "/home.php" ||
                   (rewriteOn && (RewrittenNumbers(path, "/forum-", 2).has_value() ||
                                  RewrittenNumbers(path, "/thread-", 3).has_value())));
  if (forumPage) {
    std::lock_guard lock(mu);
    if (Clock::now() < databaseDownUntil) return DatabaseDown(req);
  }
  if (path != "/member.php" && req.Method() == "GET" && HoldsRefusedCharacter(query)) {
    std::lock_guard lock(mu);
    if (Stock()) return SystemError(Charset::Utf8);
  }
  if (!inFolder) {
    if (target.path == "/" + folderName) {
      Response r = Redirect("/" + folderName + "/");
      r.status = 301;
      return r;
    }
    return HelperAnswer(path, query);
  }
  const std::string mod = FormValue(query, "mod");
  const std::string action = FormValue(query, "action");
  if (path == "/member.php") return Member(req, query);
  if (path == "/forum.php" || path == "/") {
    if (mod.empty() || mod == "index") return Index(req);
    if (mod == "forumdisplay") {
      return BoardList(req, LeadingNumber(FormValue(query, "fid")), PageNumber(FormValue(query, "page")),
                       FormValue(query, "orderby") == "dateline");
    }
    if (mod == "viewthread") return Thread(req, FormValue(query, "tid"));
    if (mod == "guide") return Guide(req);
    if (mod == "post" && action == "reply") return Reply(req, query);
    if (mod == "misc" && action == "recommend") return Recommend(req, query);
  }
  if (path == "/home.php") {
    const std::string ac = FormValue(query, "ac");
    if (mod == "spacecp" && ac == "credit") return CreditPage(req);
    if (mod == "spacecp" && ac == "usergroup") return UserGroup(req);
    if (mod == "task") return Task(req, query);
  }
  if (rewriteOn) {
    if (const auto n = RewrittenNumbers(path, "/forum-", 2)) {
      return BoardList(req, LeadingNumber((*n)[0]), PageNumber((*n)[1]), false);
    }
    if (const auto n = RewrittenNumbers(path, "/thread-", 3)) return Thread(req, (*n)[0]);
  }
  if (path == "/redirect") return RedirectAnswer(query);
  if (folderName.empty()) return HelperAnswer(path, query);
  return NotFound();
}

Response ForumServer::Impl::Member(const RecordedRequest& req, std::string_view query) {
  const std::string action = FormValue(query, "action");
  std::lock_guard lock(mu);
  if (action == "logout") {
    const std::string token = TokenOf(req);
    if (token.empty()) return Redirect(Root() + "forum.php");
    if (FormValue(query, "formhash") != FormHashFor(token)) {
      return Html(pages::NoticePage("请从页面上的退出链接退出", false));
    }
    sessions.erase(token);
    Response r = Redirect(Root() + "forum.php");
    r.headers.push_back(std::string("Set-Cookie: ") + kCookie +
                        "=deleted; expires=Thu, 01 Jan 1970 00:00:01 GMT; path=" + Root() + "; HttpOnly");
    return r;
  }
  // The sign-in page's form and the header's form of the stock pages (lssubmit) both post here.
  if (req.Method() == "POST" && FormValue(query, "loginsubmit") == "yes") {
    const std::string user = FormValue(req.body, "username");
    if (user.empty() || FormValue(req.body, "password") != kPassword) {
      return Html(pages::LoginPage("登录失败：用户名不能为空，密码为 practice"));
    }
    Response r = Redirect(Root() + "forum.php");
    // "自动登录" gives the session cookie a lifetime, so the browser keeps it; without it, it ends with the browser.
    const std::string lifetime = FormValue(req.body, "cookietime");
    const bool remember = !lifetime.empty() && text::AllDigits(lifetime) && lifetime.size() < 10;
    r.headers.push_back(std::string("Set-Cookie: ") + kCookie + "=" + NewSession(user) +
                        (remember ? "; Max-Age=" + lifetime : std::string()) + "; path=" + Root() + "; HttpOnly");
    return r;
  }
  return Html(pages::LoginPage(""));
}

Response ForumServer::Impl::Index(const RecordedRequest& req) {
  std::lock_guard lock(mu);
  std::string token = TokenOf(req);
  const auto page = [&] {
    return Html(Stock() ? pages::stock::IndexPage(ViewerOf(token), req.Header("Host"), posts.size(), SiteOf())
                        : pages::IndexPage(ViewerOf(token), req.Header("Host"), posts.size(), SiteOf()),
                boardCharset);
  };
  if (!autoSignIn.empty() && UserOf(token) == nullptr) {
    token = NewSession(autoSignIn);
    Response r = page();
    r.headers.push_back(std::string("Set-Cookie: ") + kCookie + "=" + token + "; Max-Age=86400; path=" + Root() +
                        "; HttpOnly");
    return r;
  }
  return page();
}

// A page of a board's list. A page past the last shows the last, as the forum does.
Response ForumServer::Impl::BoardList(const RecordedRequest& req, const std::string& fid, int page,
                                      bool newestThreadFirst) {
  std::lock_guard lock(mu);
  const std::string token = TokenOf(req);
  const Board* board = BoardByFid(fid);
  if (!board) return Message(token, boardCharset, kNoSuchBoard);
  if (board->membersOnly && !UserOf(token)) return Message(token, boardCharset, kNoBoardRight);
  pages::BoardListing listing;
  listing.board = board;
  listing.page = std::clamp(page, 1, board->Pages());
  listing.newestThreadFirst = newestThreadFirst;
  listing.tids = board->PageThreads(listing.page, newestThreadFirst);
  for (const std::string& tid : listing.tids) {
    listing.replies.push_back(static_cast<size_t>(
        std::count_if(replies.begin(), replies.end(), [&](const StoredReply& r) { return r.tid == tid; })));
  }
  const pages::Viewer viewer = ViewerOf(token);
  return Html(
      Stock() ? pages::stock::BoardPage(listing, viewer, SiteOf()) : pages::BoardPage(listing, viewer, SiteOf()),
      boardCharset);
}

Response ForumServer::Impl::Guide(const RecordedRequest& req) {
  std::lock_guard lock(mu);
  return Message(TokenOf(req), boardCharset, kGuideOff);
}

Response ForumServer::Impl::Thread(const RecordedRequest& req, const std::string& tid) {
  std::lock_guard lock(mu);
  const auto notFound = [&](Charset charset, const char* notice) {
    if (!Stock()) return Html(pages::ThreadNotFoundPage(charset, notice), charset, 404);
    return Html(pages::stock::MessagePage(charset, ViewerOf(TokenOf(req)), kThreadGone, false), charset, 404);
  };
  if (!text::AllDigits(tid)) return notFound(Charset::Utf8, kNoSuchThread);
  if (gone.count(tid) || moderatedThreads.count(tid)) return notFound(ThreadCharset(tid), kThreadGone);
  pages::ThreadView view;
  view.tid = tid;
  view.fid = FidFor(tid);
  view.charset = ThreadCharset(tid);
  view.closed = closed.count(tid) > 0;
  view.noReplyRight = noReply.count(tid) > 0;
  for (const StoredReply& r : replies) {
    if (r.tid == tid) view.replies.push_back(r.reply);
  }
  const pages::Viewer viewer = ViewerOf(TokenOf(req));
  if (Stock()) {
    return Html(pages::stock::ThreadPage(view, viewer, kPagePostTime, minMessageBytes, MaxMessageBytes()),
                view.charset);
  }
  return Html(pages::ThreadPage(view, viewer, kPagePostTime), view.charset);
}

// Why the forum refuses a fast reply, checked in the forum's order; an empty
// text = it goes through. In stock mode a form hash that is there but not the
// poster's was turned away before (the System Error page).
Refusal ForumServer::Impl::ReplyRefusal(const RecordedRequest& req, const std::string& token, UserState* user,
                                        const std::string& tid, const std::string& message, Charset charset,
                                        Clock::time_point now) {
  const bool stock = Stock();
  const std::string sorry = stock ? kSorry : "";
  if (!user) return {stock ? kStockNotSignedIn : kNotSignedIn};
  if (stock) {
    // A form without its hash, or one sent from another site's page.
    const std::string referer = req.Header("Referer");
    if (FormValue(req.body, "formhash").empty() ||
        (!referer.empty() && HostName(referer) != HostName(req.Header("Host"))))
      return {kStockBadFormHash};
  } else if (FormValue(req.body, "formhash") != FormHashFor(token)) {
    return {kNotSignedIn};
  }
  if (!text::AllDigits(tid)) return {stock ? kThreadGone : kNoSuchThread};
  if (gone.count(tid) || moderatedThreads.count(tid)) return {kThreadGone};
  if (banAfter > 0 && user->posts >= banAfter) return {kBanned};
  if (challenge == Challenge::Code) return {kWrongCode};
  if (challenge == Challenge::Question) return {kWrongAnswer};
  if (newAccountMinutes > 0 && now - sessions[token].created < std::chrono::minutes(newAccountMinutes)) {
    return {"抱歉，您在注册时间起 " + std::to_string(newAccountMinutes) + " 分钟后才能拥有发帖权限"};
  }
  if (noReply.count(tid)) return {kNoReplyRight};
  if (closed.count(tid)) return {stock ? kStockThreadClosed : kThreadClosed};
  if (!censored.empty() && text::ToUtf8(message, charset).find(censored) != std::string::npos) return {kCensored};
  const size_t most = MaxMessageBytes();
  if (message.size() < minMessageBytes) {
    return {sorry + "您的帖子小于 " + std::to_string(minMessageBytes) + " 个字符的限制",
            SizeLimits(minMessageBytes, most)};
  }
  if (most > 0 && message.size() > most) {
    return {"抱歉，您的帖子超过 " + std::to_string(most) + " 个字符的限制", SizeLimits(minMessageBytes, most)};
  }
  if (gapSeconds > 0 && user->lastPost && now - *user->lastPost < std::chrono::seconds(gapSeconds)) {
    const std::string seconds = std::to_string(gapSeconds);
    return {sorry + "您两次发表间隔少于 " + seconds + " 秒" + (stock ? "，请稍候再发表" : ""),
            "'floodctrl':'" + seconds + "'"};
  }
  while (!user->postsLastHour.empty() && now - user->postsLastHour.front() >= kCapWindow) {
    user->postsLastHour.pop_front();
  }
  if (hourlyCap > 0 && user->postsLastHour.size() >= static_cast<size_t>(hourlyCap)) {
    return {"抱歉，您所在的用户组每小时限制发回帖 " + std::to_string(hourlyCap) + " 个，请稍候再发表"};
  }
  return {};
}

Response ForumServer::Impl::Reply(const RecordedRequest& req, std::string_view query) {
  bool ajax = false;
  // Only the presence of the field counts; its value is not used.
  FormValue(query, "inajax", &ajax);
  // Held from the check to the storing, so two replies sent at once by one member cannot both pass
  // the gap or the cap.
  std::lock_guard lock(mu);
  const bool stock = Stock();
  const std::string asSent = FormValue(query, "tid");
  // The stock forum reads the numbers of the query by their leading digits.
  const std::string tid = stock ? LeadingNumber(asSent) : asSent;
  // Falls back to the text as sent when no number is left, so tid=0 still gets its charset from
  // its last digit when charsets go by thread.
  const Charset charset = ThreadCharset(stock && tid.empty() ? asSent : tid);
  const std::string token = TokenOf(req);
  if (stock) {
    // A form hash that is not the poster's own (an earlier session's, a
    // member's sent by a guest, garbage) does not get as far as the reply.
    const std::string formhash = FormValue(req.body, "formhash");
    // An empty hash goes on to ReplyRefusal, which has a phrase of its own for it.
    if (!formhash.empty() && formhash != FormHashFor(token)) return SystemError(charset);
  }
  UserState* user = UserOf(token);
  const std::string message = FormValue(req.body, "message");  // bytes of the thread's charset
  const auto now = Clock::now();
  const Refusal refusal = ReplyRefusal(req, token, user, tid, message, charset, now);
  std::string phrase = refusal.text;
  int pid = 0;
  if (phrase.empty()) {
    // A held reply uses up a number too; from here on a pid other than 0 means that the reply was
    // taken.
    pid = nextPid++;
    const AcceptedPost post{tid, text::ToUtf8(message, charset), sessions[token].user};
    user->lastPost = now;
    // The gap and the hourly cap count held replies as well, while posts and the task progress
    // below grow only with published ones.
    user->postsLastHour.push_back(now);
    if (moderation) {
      held.push_back(post);
      phrase = kHeld;
    } else {
      posts.push_back(post);
      replies.push_back(StoredReply{tid, pages::ThreadReply{post.user, post.messageUtf8, pid, std::time(nullptr)}});
      user->posts++;
      for (TaskState& task : user->tasks) task.postsSinceApply++;
      phrase = kReplied;
    }
  }
  if (!ajax) return Html(pages::PlainReplyPage(charset, phrase, tid), charset);
  if (!stock) return Html(pages::FastReplyAnswer(charset, phrase, tid, FidFor(tid), pid), charset);
  if (pid == 0) return Html(pages::stock::AjaxError(charset, "fastpost", phrase, phrase, refusal.extra), charset);
  // The answer names the board that the client sent and falls back to the thread's own when the
  // query has no usable number.
  const std::string fid = LeadingNumber(FormValue(query, "fid"));
  if (phrase == kReplied) phrase += kStockRepliedMore;
  return Html(pages::stock::FastReplySucceeded(charset, phrase, tid, fid.empty() ? FidFor(tid) : fid, pid), charset);
}

Response ForumServer::Impl::Recommend(const RecordedRequest& req, std::string_view query) {
  const std::string tid = FormValue(query, "tid");
  std::lock_guard lock(mu);
  const Charset charset = ThreadCharset(tid);
  const std::string token = TokenOf(req);
  UserState* user = UserOf(token);
  // For a guest this compares with the guest's hash and can be true, so user is tested separately
  // below.
  const bool hashFits = FormValue(query, "hash") == FormHashFor(token);
  if (Stock()) {
    const auto refused = [&](const std::string& visible, const std::string& message, const std::string& extra) {
      return Html(pages::stock::AjaxError(charset, "recommend_add", visible, message, extra), charset);
    };
    if (!user) return refused(kStockNotSignedIn, kStockNotSignedIn, "");
    if (!hashFits) return refused(kStockBadFormHash, kStockBadFormHash, "");
    if (!text::AllDigits(tid)) return refused(kThreadGone, kThreadGone, "");
    // Counts the votes of all members for this thread. On success it is called after the new vote
    // is stored, so the index shown includes it.
    const auto count = [&] {
      return std::to_string(std::count_if(recommendations.begin(), recommendations.end(),
                                          [&](const auto& r) { return r.second == tid; }));
    };
    // The insert both tests and stores the vote, so it has to follow the other checks; a refused
    // vote must not be remembered.
    if (!user->recommended.insert(tid).second) {
      const std::string c = count();
      return refused("评价指数 " + c + "<br />" + kRecommendedBefore, "评价指数 " + c + " " + kRecommendedBefore, "");
    }
    recommendations.emplace_back(sessions[token].user, tid);
    const long today = Today();
    // The count starts again with the first vote of another day: three yesterday and one today
    // give a daycount of 1.
    if (user->recommendDay != today) user->recommendsThatDay = 0;
    user->recommendDay = today;
    user->recommendsThatDay++;
    const std::string c = count();
    // Counted, the forum still answers through its error handler, which shows the new index.
    return refused(
        "评价指数 " + c + " +1", "评价指数 " + c + " +1",
        "'recommendv':'+1','recommendc':'" + c + "','daycount':'" + std::to_string(user->recommendsThatDay) + "'");
  }
  std::string phrase;
  // The plain answers use one phrase for a guest and for a wrong hash, where stock mode has two.
  if (!user || !hashFits) {
    phrase = kNotSignedIn;
  } else if (!text::AllDigits(tid)) {
    phrase = kNoSuchThread;
  } else if (!user->recommended.insert(tid).second) {
    phrase = kRecommendedBefore;
  } else {
    recommendations.emplace_back(sessions[token].user, tid);
    phrase = kRecommended;
  }
  return Html(pages::AjaxMessage(charset, phrase), charset);
}

Response ForumServer::Impl::CreditPage(const RecordedRequest& req) {
  std::lock_guard lock(mu);
  const std::string token = TokenOf(req);
  const UserState* user = UserOf(token);
  if (!user) return SignInPrompt(token);
  const pages::Credit credit = CreditOf(user->posts, user->draws);
  if (Stock()) return Html(pages::stock::CreditPage(ViewerOf(token), credit));
  return Html(pages::CreditPage(ViewerOf(token), credit));
}

Response ForumServer::Impl::UserGroup(const RecordedRequest& req) {
  std::lock_guard lock(mu);
  const std::string token = TokenOf(req);
  if (!UserOf(token)) return SignInPrompt(token);
  return Html(Stock() ? pages::stock::UserGroupPage(ViewerOf(token)) : pages::UserGroupPage(ViewerOf(token)));
}

// A task runs through apply, replies and draw within one calendar day: apply stores the day and
// clears the count, published replies raise it, and draw pays once it reaches drawNeeds. An
// application that is not drawn by midnight lapses, as its day no longer matches.
Response ForumServer::Impl::Task(const RecordedRequest& req, std::string_view query) {
  const std::string step = FormValue(query, "do");
  std::lock_guard lock(mu);
  const std::string token = TokenOf(req);
  UserState* user = UserOf(token);
  if (!user) return SignInPrompt(token);
  const bool stock = Stock();
  const long today = Today();
  const std::string id = FormValue(query, "id");
  // Stays empty when the id names no task of the current mode; it is checked before it is used as
  // an index.
  std::optional<size_t> slot;
  if (id == std::to_string(signInTask)) slot = kSignInSlot;
  if (stock && id == std::to_string(signInTask + 1)) slot = kReplyRewardSlot;
  const auto answer = [&](const std::string& notice, bool success) {
    if (!stock) return Html(pages::NoticePage(notice, true));
    return Html(pages::stock::MessagePage(Charset::Utf8, ViewerOf(token), notice, success));
  };

  // In stock mode the view of a known task shows the list as well; the view of an unknown one goes
  // on to the refusal below.
  if (step.empty() || (stock && step == "view" && slot)) {
    if (stock) {
      return Html(
          pages::stock::TaskListPage(ViewerOf(token), {{signInTask, "每日签到"}, {signInTask + 1, "回帖奖励"}}));
    }
    const TaskState& task = user->tasks[kSignInSlot];
    std::string state = "本期尚未申请。";
    if (task.day == today) {
      state = task.drawn ? "本期奖励已领取。"
                         : "已申请，已回复 " + std::to_string(task.postsSinceApply) + " / " +
                               std::to_string(drawNeeds) + " 帖。";
    }
    return Html(pages::TaskListPage(state, signInTask));
  }
  if (!slot || (step != "apply" && step != "draw"))
    return answer(stock ? kStockNoSuchTask : "该任务不存在或已下线", false);
  TaskState& task = user->tasks[*slot];
  const std::string sorry = stock ? kSorry : "";
  if (step == "apply") {
    // This also stops a second application after the draw, which would otherwise clear drawn and
    // allow another reward on the same day.
    if (task.day == today) return answer(sorry + "本期您已申请过此任务，请下期再来", false);
    task.day = today;
    task.postsSinceApply = 0;
    task.drawn = false;
    return answer(stock ? std::string(kStockTaskApplied)
                        : "任务申请成功，回复 " + std::to_string(drawNeeds) + " 帖后即可领取奖励",
                  true);
  }
  // The day goes first because drawn and postsSinceApply may still hold the values of an earlier
  // day.
  if (task.day != today) return answer(sorry + "您还没有申请此任务", false);
  if (task.drawn) return answer(sorry + "本期您已领取过此任务的奖励", false);
  // Read at the time of the draw, so a changed setting also applies to tasks that were applied for
  // before.
  if (task.postsSinceApply < drawNeeds) {
    return answer(sorry + "您还没有达到任务要求，请继续努力（已回复 " + std::to_string(task.postsSinceApply) + " / " +
                      std::to_string(drawNeeds) + " 帖）",
                  false);
  }
  task.drawn = true;
  // The reward itself is not stored; CreditOf turns each draw into money.
  user->draws++;
  return answer(kTaskDrawn, true);
}

// ---------------------------------------------------------------------------
// ForumServer

ForumServer::ForumServer() : impl_(std::make_unique<Impl>()) {}

// The threads work on impl_, so they have to be joined before it is destroyed.
ForumServer::~ForumServer() { Stop(); }

bool ForumServer::Start(uint16_t port) {
  std::lock_guard lock(impl_->mu);
  if (impl_->forum.started) return false;
  if (!impl_->maker.started) {
    if (impl_->maker.acceptor.joinable()) return false;  // a Stop is under way
    impl_->stopping = false;
  }
  return impl_->Listen(impl_->forum, port, Site::Forum);
}

bool ForumServer::StartMakerSite(uint16_t port) {
  std::lock_guard lock(impl_->mu);
  if (impl_->maker.started) return false;
  if (!impl_->forum.started) {
    if (impl_->forum.acceptor.joinable()) return false;
    impl_->stopping = false;
  }
  return impl_->Listen(impl_->maker, port, Site::Maker);
}

void ForumServer::Stop() {
  Impl& m = *impl_;
  {
    std::lock_guard lock(m.mu);
    m.stopping = true;
    for (Impl::Listener* l : {&m.forum, &m.maker}) Wake(l->wake);  // the acceptor's poll ends at once
  }
  m.listenerFollowed.notify_all();
  for (Impl::Listener* l : {&m.forum, &m.maker}) {
    if (l->acceptor.joinable()) l->acceptor.join();
  }
  std::list<std::unique_ptr<Impl::Conn>> all;
  {
    std::lock_guard lock(m.mu);
    for (Impl::Listener* l : {&m.forum, &m.maker}) {
      if (l->fd >= 0) close(l->fd);
      if (l->wake >= 0) close(l->wake);
      l->fd = -1;
      l->wake = -1;
      l->started = false;
      l->listening = false;
    }
    for (auto& c : m.conns) {
      if (c->fd >= 0) shutdown(c->fd, SHUT_RDWR);
    }
    all.swap(m.conns);
  }
  for (auto& c : all) c->thread.join();
}

// 0 before the first start; after Stop it still gives the last port.
uint16_t ForumServer::Port() const {
  std::lock_guard lock(impl_->mu);
  return impl_->forum.port;
}

// Port takes the lock, so this must not be called with mu held.
std::string ForumServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port()); }

std::string ForumServer::ForumUrl() const {
  std::lock_guard lock(impl_->mu);
  return "http://127.0.0.1:" + std::to_string(impl_->forum.port) + (impl_->folder.empty() ? "" : "/" + impl_->folder);
}

std::string ForumServer::MakerUrl() const {
  std::lock_guard lock(impl_->mu);
  return "http://127.0.0.1:" + std::to_string(impl_->maker.port);
}

void ForumServer::SetPublishedVersion(std::string version) {
  std::lock_guard lock(impl_->mu);
  impl_->version = std::move(version);
}

// Returns a copy, which the caller can read while further requests are recorded.
std::vector<RecordedRequest> ForumServer::Requests() const {
  std::lock_guard lock(impl_->mu);
  return {impl_->requests.begin(), impl_->requests.end()};
}

void ForumServer::ClearRequests() {
  std::lock_guard lock(impl_->mu);
  impl_->requests.clear();
}

std::vector<AcceptedPost> ForumServer::Posts() const {
  std::lock_guard lock(impl_->mu);
  return impl_->posts;
}

std::vector<AcceptedPost> ForumServer::HeldPosts() const {
  std::lock_guard lock(impl_->mu);
  return impl_->held;
}

// Pairs of member name and thread id, in the order of the votes.
std::vector<std::pair<std::string, std::string>> ForumServer::Recommendations() const {
  std::lock_guard lock(impl_->mu);
  return impl_->recommendations;
}

// 0 keeps all requests. A lower limit trims the record only when the next request arrives.
void ForumServer::SetRequestLimit(std::size_t n) {
  std::lock_guard lock(impl_->mu);
  impl_->requestLimit = n;
}

void ForumServer::SetRequestObserver(std::function<void(const RecordedRequest&)> observer) {
  std::lock_guard lock(impl_->mu);
  impl_->observer = std::move(observer);
}

// At least 1, as a cap of 0 would refuse all connections.
void ForumServer::SetMaxConnections(int n) {
  std::lock_guard lock(impl_->mu);
  impl_->maxConns = static_cast<size_t>(std::max(n, 1));
}

// Serve reads this at the start of each request, so an open connection follows a change from its
// next request on.
void ForumServer::SetKeepAlive(bool on) {
  std::lock_guard lock(impl_->mu);
  impl_->keepAlive = on;
}

void ForumServer::SetRequestDeadlineMs(int ms) {
  std::lock_guard lock(impl_->mu);
  impl_->deadlineMs = std::max(ms, 0);
}

void ForumServer::SetFault(Fault fault) {
  std::lock_guard lock(impl_->mu);
  impl_->fault = fault;
}

void ForumServer::SetSlowDelayMs(int ms) {
  std::lock_guard lock(impl_->mu);
  impl_->slowMs = std::max(ms, 0);
}

void ForumServer::SetHangMs(int ms) {
  std::lock_guard lock(impl_->mu);
  impl_->hangMs = std::max(ms, 0);
}

void ForumServer::SetMinReplyGapSeconds(int seconds) {
  std::lock_guard lock(impl_->mu);
  impl_->gapSeconds = std::max(seconds, 0);
}

void ForumServer::SetClosedThreads(std::set<std::string> tids) {
  std::lock_guard lock(impl_->mu);
  impl_->closed = std::move(tids);
}

void ForumServer::SetCharsets(Charsets c) {
  std::lock_guard lock(impl_->mu);
  impl_->charsets = c;
}

void ForumServer::SetBoardCharset(BoardCharset c) {
  std::lock_guard lock(impl_->mu);
  impl_->boardCharset = c == BoardCharset::Gbk ? Charset::Gbk : Charset::Utf8;
}

void ForumServer::SetRewrite(bool on) {
  std::lock_guard lock(impl_->mu);
  impl_->rewrite = on;
}

bool ForumServer::SetFolder(std::string name) {
  const bool segment = std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
  if (!segment || name == "." || name == "..") return false;
  std::lock_guard lock(impl_->mu);
  impl_->folder = std::move(name);
  return true;
}

void ForumServer::SetAutoSignIn(std::string user) {
  std::lock_guard lock(impl_->mu);
  impl_->autoSignIn = std::move(user);
}

void ForumServer::SetDrawNeedsPosts(int posts) {
  std::lock_guard lock(impl_->mu);
  impl_->drawNeeds = std::max(posts, 0);
}

// Members, sessions and posts are shared by both modes, so a switch in mid-run keeps them.
void ForumServer::SetAnswers(Answers answers) {
  std::lock_guard lock(impl_->mu);
  impl_->answers = answers;
}

void ForumServer::SetBanAfter(int n) {
  std::lock_guard lock(impl_->mu);
  impl_->banAfter = std::max(n, 0);
}

void ForumServer::SetChallenge(Challenge challenge) {
  std::lock_guard lock(impl_->mu);
  impl_->challenge = challenge;
}

void ForumServer::SetNewAccountMinutes(int n) {
  std::lock_guard lock(impl_->mu);
  impl_->newAccountMinutes = std::max(n, 0);
}

void ForumServer::SetHourlyCap(int n) {
  std::lock_guard lock(impl_->mu);
  impl_->hourlyCap = std::max(n, 0);
}

void ForumServer::SetNoReplyThreads(std::set<std::string> tids) {
  std::lock_guard lock(impl_->mu);
  impl_->noReply = std::move(tids);
}

void ForumServer::SetGoneThreads(std::set<std::string> tids) {
  std::lock_guard lock(impl_->mu);
  impl_->gone = std::move(tids);
}

void ForumServer::SetModeratedThreads(std::set<std::string> tids) {
  std::lock_guard lock(impl_->mu);
  impl_->moderatedThreads = std::move(tids);
}

void ForumServer::SetDatabaseDown(bool down) {
  std::lock_guard lock(impl_->mu);
  impl_->databaseDownUntil = Until(down);
}

void ForumServer::SetDatabaseDownFor(std::chrono::milliseconds time) {
  std::lock_guard lock(impl_->mu);
  impl_->databaseDownUntil = Until(time);
}

void ForumServer::SetDatabaseDownStyle(DatabaseDownStyle style) {
  std::lock_guard lock(impl_->mu);
  impl_->databaseDownStyle = style;
}

void ForumServer::SetRefusing(bool refusing) {
  std::unique_lock lock(impl_->mu);
  impl_->refuseUntil = Until(refusing);
  impl_->AskAcceptor(lock);
}

void ForumServer::RefuseConnectionsFor(std::chrono::milliseconds time) {
  std::unique_lock lock(impl_->mu);
  impl_->refuseUntil = Until(time);
  impl_->AskAcceptor(lock);
}

void ForumServer::SetFailing(bool failing) {
  std::lock_guard lock(impl_->mu);
  impl_->failUntil = Until(failing);
}

void ForumServer::FailFor(std::chrono::milliseconds time) {
  std::lock_guard lock(impl_->mu);
  impl_->failUntil = Until(time);
}

void ForumServer::SetModeration(bool on) {
  std::lock_guard lock(impl_->mu);
  impl_->moderation = on;
}

// An empty word turns the check off.
void ForumServer::SetCensoredWord(std::string utf8) {
  std::lock_guard lock(impl_->mu);
  impl_->censored = std::move(utf8);
}

// A negative minimum becomes 0, and a maximum below -1 is stored as -1.
void ForumServer::SetMessageLimits(int minBytes, int maxBytes) {
  std::lock_guard lock(impl_->mu);
  impl_->minMessageBytes = static_cast<size_t>(std::max(minBytes, 0));
  impl_->maxMessageBytes = std::max(maxBytes, -1);
}

// Progress is kept by slot and not by id, so a new number leaves the members' applications as they
// are.
void ForumServer::SetSignInTask(int id) {
  std::lock_guard lock(impl_->mu);
  impl_->signInTask = std::clamp(id, 1, std::numeric_limits<int>::max() - 1);  // the reply reward is id + 1
}

// Clients keep cookies that no longer name a session and are treated as guests; the members'
// counters remain.
void ForumServer::DropSessions() {
  std::lock_guard lock(impl_->mu);
  impl_->sessions.clear();
}

// Returns the token that a client has to send as the session cookie. A further call for the same
// name adds a session and leaves the earlier ones valid.
std::string ForumServer::CreateSession(const std::string& user) {
  std::lock_guard lock(impl_->mu);
  return impl_->NewSession(user);
}

// Depends on the token alone, so it is the same on all pages of a session, differs after a new
// sign-in and need not be stored. Guests share one hash.
std::string ForumServer::FormHashFor(const std::string& token) {
  return text::Hex8(text::Fnv1a(token.empty() ? std::string("guest") : "session:" + token));
}

std::string ForumServer::FidFor(const std::string& tid) {
  if (const Board* board = BoardOfThread(tid)) return board->fid;
  static constexpr std::array<const char*, 3> kFids = {"2", "36", "41"};
  unsigned sum = 0;
  for (const char c : tid) sum += static_cast<unsigned char>(c);
  return kFids[sum % kFids.size()];
}

}  // namespace vantrel::practice
