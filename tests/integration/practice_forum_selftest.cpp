// The practice forum over loopback, spoken to with raw sockets so that every
// byte on the wire is the test's own: the request record, the thread page's
// markers and charsets, the forum's answers, sign-in, the faults, and what
// the forum does against clients that misbehave.

#include <arpa/inet.h>
#include <iconv.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "forum_pages.h"
#include "forum_server.h"

namespace {

using vantrel::practice::Fault;
using vantrel::practice::ForumServer;
using vantrel::practice::kPagePostTime;
using vantrel::practice::kPassword;
using vantrel::practice::kRecordedBodyBytes;
using vantrel::practice::RecordedRequest;
using Clock = std::chrono::steady_clock;

// Phrases as GBK bytes, for answers on GBK threads.
const std::string kGbkForumName = "\xC1\xB7\xCF\xB0\xC2\xDB\xCC\xB3";  // 练习论坛
// Held as raw GBK bytes so that a test can look for it in an undecoded body. The fast reply test
// expects it both when the cookie is missing and when a signed-in user sends the guest's form
// hash.
const std::string kGbkNotSignedIn =
    "\xC4\xFA\xC9\xD0\xCE\xB4\xB5\xC7\xC2\xBC\xBB\xF2\xCD\xEA\xC9\xC6\xD3\xC3\xBB\xA7\xD7\xCA\xC1\xCF";
const std::string kGbkClosed = "\xB1\xBE\xD6\xF7\xCC\xE2\xD2\xD1\xB9\xD8\xB1\xD5";
// The number in the middle is the forum's least message length when no test has set one: the reply
// in the fast reply test that is too short gets this phrase without a call to SetMessageLimits.
const std::string kGbkTooShort =
    "\xC4\xFA\xB5\xC4\xCC\xFB\xD7\xD3\xD0\xA1\xD3\xDA"
    " 10 "
    "\xB8\xF6\xD7\xD6\xB7\xFB\xB5\xC4\xCF\xDE\xD6\xC6";
const std::string kGbkReplied = "\xBB\xD8\xB8\xB4\xB7\xA2\xB2\xBC\xB3\xC9\xB9\xA6";  // 回复发布成功
const std::string kGbkRecommended = "\xC4\xFA\xD2\xD1\xB3\xC9\xB9\xA6\xD6\xA7\xB3\xD6\xB8\xC3\xD6\xF7\xCC\xE2";
// At 8 bytes this falls under the least length of 10, while the same four characters in UTF-8 take
// 12 bytes and pass. The pair shows that the forum counts bytes in the thread's charset and not
// characters.
const std::string kGbkFourChars = "\xCB\xC4\xB8\xF6\xBA\xBA\xD7\xD6";                      // 四个汉字: 8 bytes
// The & and = inside the message would split the form body into extra fields if they were sent
// raw, so a reply with this text comes back whole only when Escape and the forum's decoding agree.
const std::string kGbkAmpEquals = "\xC4\xE3\xBA\xC3&a=b\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";  // 你好&a=b中文测试

// Thread numbers: odd ones give GBK pages, even ones UTF-8 pages.
const std::string kGbkTid = "2295529";
const std::string kUtf8Tid = "2295530";

// One answer as it came off the socket; the accessors cut it up anew on each call. The two flags
// say how reading ended. With both false and raw empty, either the forum closed without a word or,
// from Exchange, the connection was never made.
struct Answer {
  std::string raw;
  bool reset = false;
  bool timedOut = false;

  // Gives 0 for an answer that is empty or broken off, so a status check fails instead of
  // throwing. The prefix is 9 characters, so in "HTTP/1.1 503 ..." the three digits start at 9,
  // and 12 bytes are the least that hold them.
  int Status() const {
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 || raw.size() < 12) return 0;
    return std::stoi(raw.substr(9, 3));
  }
  // Leaves out the blank line and the line break before it. Without a blank line find gives npos
  // and substr returns the whole of raw, so a head that broke off can still be looked at.
  std::string Head() const { return raw.substr(0, raw.find("\r\n\r\n")); }
  std::string Body() const {
    const size_t end = raw.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : raw.substr(end + 4);
  }
  // The search starts with a line break, so the status line and the tail of a longer header name
  // cannot match. The name is matched with its exact case, unlike RecordedRequest's Header. An
  // absent header and an empty one both give "". For the last header the closing find yields npos,
  // and the huge count that follows makes substr run to the end of the head.
  std::string Header(const std::string& name) const {
    const std::string head = Head();
    const size_t at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    // The 4 is the line break before the name and the colon and blank after it, two characters
    // each.
    const size_t start = at + name.size() + 4;
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

// The caller owns the descriptor and closes it. On failure the socket is closed here and -1 comes
// back, which the stop test uses to show that nothing listens on the port any more.
int Connect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// send may take just part of the data, hence the loop. An error ends it without a report, because
// several tests write to a forum that may already have closed; what was or was not answered is
// judged by the reader afterwards.
void SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it the
    // SIGPIPE would end the whole test program.
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// True once `raw` holds an answer whose head names its length and whose body has all come.
bool WholeAnswer(const std::string& raw) {
  const size_t headEnd = raw.find("\r\n\r\n");
  if (headEnd == std::string::npos) return false;
  // The two extra characters keep the line break of the last header line, so that Content-Length
  // finds its end even when it is the last header.
  const std::string head = raw.substr(0, headEnd + 2);
  const size_t at = head.find("\r\nContent-Length: ");
  // An answer that names no length is never whole by this test, so ReadAll goes on to the close or
  // the timeout.
  if (at == std::string::npos) return false;
  // The searched text is 18 characters long: the line break 2, the name 14, the colon and blank 2.
  const size_t start = at + 18;
  // What lies past the blank line is body. With the head ending at 100 and a length of 7, the
  // answer is whole once raw holds 111 bytes.
  return raw.size() - headEnd - 4 >= std::stoull(head.substr(start, head.find("\r\n", start) - start));
}

// Reads until the forum closes the connection, resets it, or timeoutMs
// passes; on a connection the forum keeps open, until the answer is whole.
Answer ReadAll(int fd, int timeoutMs) {
  Answer a;
  // The deadline is fixed once and the wait shrinks on each round, so a forum that sends a byte
  // now and then cannot stretch the read past timeoutMs.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[8192];
  // An answer that says close is read on even when its body is whole. That makes timedOut == false
  // a proof that the forum really closed the connection, which the tests of the cap and of the
  // kept connection rely on.
  while (!WholeAnswer(a.raw) || a.Header("Connection") == "close") {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    // Only a result of 0 from poll means that time ran out. Data, a close and a reset all make the
    // socket readable and are told apart by recv below.
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) == 0) {
      a.timedOut = true;
      break;
    }
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      a.raw.append(buf, static_cast<size_t>(n));
    } else {
      // An orderly close gives n == 0 and leaves reset false; the reset fault must show up here as
      // ECONNRESET. errno counts only when n is negative, hence the order of the two tests.
      a.reset = n < 0 && errno == ECONNRESET;
      break;
    }
  }
  return a;
}

// An answer read without keeping its body, for bodies of any size.
struct CountedAnswer {
  // Stays empty until the blank line has come, which ReadCounting also uses to know whether it is
  // still collecting the head.
  std::string head;
  uint64_t bodyBytes = 0;
  bool allX = true;  // every body byte was 'x'
  bool timedOut = false;
};

// Body bytes are counted and checked, then dropped, so a body of 50 MB needs one buffer of 64 KB.
// stopAfter lets a test walk away from an endless answer; the count may pass it by the rest of the
// last read. A close and a reset both end the loop without a mark, and just the deadline sets
// timedOut.
CountedAnswer ReadCounting(int fd, int timeoutMs, uint64_t stopAfter = UINT64_MAX) {
  CountedAnswer a;
  std::string start;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<char> buf(64 * 1024);
  while (a.bodyBytes < stopAfter) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) == 0) {
      a.timedOut = true;
      break;
    }
    const ssize_t n = recv(fd, buf.data(), buf.size(), 0);
    if (n <= 0) break;
    std::string_view got(buf.data(), static_cast<size_t>(n));
    // The head may come in several pieces, so they gather in start until the blank line is there.
    // The read that completes it may already carry body bytes.
    if (a.head.empty()) {
      start.append(got);
      const size_t end = start.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      a.head = start.substr(0, end);
      // From here got views the tail of start instead of buf, so the first body bytes are counted
      // once and the head is not. start is not changed again after this, so the view stays valid
      // for the two lines below.
      got = std::string_view(start).substr(end + 4);
    }
    a.bodyBytes += got.size();
    // The flag starts true and stays true for an empty body, so it means something only together
    // with bodyBytes.
    a.allX = a.allX && std::all_of(got.begin(), got.end(), [](char c) { return c == 'x'; });
  }
  return a;
}

// One connection for one request. A failed connect gives an empty Answer, whose Status is 0, so
// the caller's check fails there. The fixture turns keep-alive off, so this normally reads to the
// forum's close; with keep-alive on it returns as soon as the answer is whole.
Answer Exchange(uint16_t port, const std::string& request, int timeoutMs = 5000) {
  const int fd = Connect(port);
  if (fd < 0) return {};
  SendAll(fd, request);
  Answer a = ReadAll(fd, timeoutMs);
  close(fd);
  return a;
}

// An empty token stands for a guest throughout these helpers: the request then has no Cookie line
// at all, not one with an empty value.
std::string CookieLine(const std::string& token) { return token.empty() ? "" : "Cookie: vt_auth=" + token + "\r\n"; }

// The target goes on the request line untouched. Tests depend on this to send raw quotes, line
// breaks and escapes that a URL builder would have changed.
std::string Get(const std::string& target, const std::string& token = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n" + CookieLine(token) + "\r\n";
}

// Content-Length is counted from the body as given, so the body has to be in its final escaped
// bytes before it gets here.
std::string Post(const std::string& target, const std::string& body, const std::string& token = "") {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
         CookieLine(token) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// As the program cuts values out of pages: first left marker, next right marker.
std::string Between(const std::string& text, const std::string& left, const std::string& right) {
  // A missing marker and an empty value both give "". Where the difference matters, a test
  // compares with a value that is not empty or checks the marker by itself.
  const size_t l = text.find(left);
  if (l == std::string::npos) return {};
  // The right marker is sought after the end of the left one, so a short one such as a closing
  // quote that also stands earlier in the page does no harm.
  const size_t r = text.find(right, l + left.size());
  if (r == std::string::npos) return {};
  return text.substr(l + left.size(), r - l - left.size());
}

// Every byte but ASCII letters and digits as %XX, as the program escapes replies.
std::string Escape(const std::string& bytes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned. As a signed char 0xD6 would be negative, and the shift below
  // would index in front of kHex. Unsigned, 0xD6 >> 4 is 13 and 0xD6 & 15 is 6, which gives "%D6".
  for (const unsigned char c : bytes) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The = inside extra is escaped here, while ReplyTarget sends it raw; the forum is given both
// spellings.
std::string ThreadTarget(const std::string& tid) {
  return "/forum.php?mod=viewthread&tid=" + tid + "&extra=page%3D201";
}

// The escaped blank after inajax=1 belongs to the request being tested: the forum must still take
// it for an ajax reply and answer with the CDATA form. FidFor supplies the board number that the
// forum itself assigns to the thread.
std::string ReplyTarget(const std::string& tid) {
  return "/forum.php?mod=post&action=reply&fid=" + ForumServer::FidFor(tid) + "&tid=" + tid +
         "&extra=page=1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1%20";
}

// message is escaped here, so callers pass plain bytes already in the thread's charset. formhash
// goes in as it is, which lets a test send a value with its own escapes, such as "zz%27zz".
std::string ReplyBody(const std::string& message, const std::string& formhash) {
  return "message=" + Escape(message) + "&posttime=" + kPagePostTime + "&formhash=" + formhash +
         "&subject=++&connect_publish_t=0";
}

// The hash is not escaped. The masking test uses this to build its expected line from the same
// function, with eight asterisks in place of the hash.
std::string RecommendTarget(const std::string& tid, const std::string& hash) {
  return "/forum.php?mod=misc&action=recommend&do=add&tid=" + tid + "&hash=" + hash +
         "&ajaxmenu=1&inajax=1&ajaxtarget=recommend_add_menu_content";
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Bytes from one charset to another through glibc's iconv, a converter apart
// from the forum's own; "" when the bytes do not convert.
std::string Convert(const std::string& bytes, const char* from, const char* to) {
  // iconv_open takes the target charset first and the source second, the reverse of this
  // function's parameters.
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // A GBK character of two bytes becomes three in UTF-8, and the other way text shrinks, so twice
  // the input leaves room to spare. The 16 extra bytes keep the buffer from being empty for an
  // empty input.
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* at = out.data();
  size_t outLeft = out.size();
  // Ill-formed or cut-off input makes iconv return -1, and the function then gives "". A forum
  // answer with broken GBK therefore decodes to nothing, and the phrase a test looks for is
  // missing.
  const size_t done = iconv(cd, &in, &inLeft, &at, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1)) return {};
  // outLeft is what iconv did not use of the buffer, so this cuts the padding off and leaves just
  // the converted bytes.
  out.resize(out.size() - outLeft);
  return out;
}

// A UTF-8 text as the bytes of the thread page's charset (odd thread numbers GBK).
std::string InThreadCharset(const std::string& utf8, const std::string& tid) {
  // Goes by the last character alone, so tid must not be empty. 2295529 ends in 9 and is
  // converted; 2295530 stays UTF-8. A thread number ending in a letter also gets an answer: for
  // "2295530x", 'x' - '0' is 72, which is even, so the text stays UTF-8.
  return (tid.back() - '0') % 2 == 1 ? Convert(utf8, "UTF-8", "GBK") : utf8;
}

// The answer's body as UTF-8, decoded by the charset its Content-Type names.
std::string Decoded(const Answer& a) {
  // The header is compared whole, so a body counts as GBK only under exactly this Content-Type.
  // Anything else is handed back as it came, without a check that it is UTF-8.
  return a.Header("Content-Type") == "text/html; charset=gbk" ? Convert(a.Body(), "GBK", "UTF-8") : a.Body();
}

// The handler an ajax reply answer calls and the phrase it hands over, decoded.
struct Handled {
  bool success = false;
  std::string phrase;
};

// The handler's name is matched together with its opening bracket and quote. A stock answer names
// the same function in a typeof test first, and that mention must not be taken for the call. On
// success the phrase is the second argument, after the link; on an error it is the first. With
// neither call in the body the result is no success and an empty phrase.
Handled HandledBy(const Answer& a) {
  const std::string body = Decoded(a);
  if (Contains(body, "succeedhandle_fastpost('")) return {true, Between(body, "', '", "', {'fid'")};
  return {false, Between(body, "errorhandle_fastpost('", "', {")};
}

// What a stock ajax answer's CDATA holds, decoded; "" when the body is not an
// ajax answer in the charset its Content-Type names.
std::string AjaxContent(const Answer& a) {
  // The declaration inside the body must name the same charset as the header, so an answer that
  // disagrees with itself gives "" and fails the comparison in the test.
  const bool gbk = a.Header("Content-Type") == "text/html; charset=gbk";
  const std::string open =
      std::string("<?xml version=\"1.0\" encoding=\"") + (gbk ? "gbk" : "utf-8") + "\"?><root><![CDATA[";
  const std::string close = "]]></root>";
  const std::string body = Decoded(a);
  // The length is tested first: it keeps the position in the comparison at the end from wrapping
  // below zero, and keeps the opening and closing texts from sharing characters.
  if (body.size() < open.size() + close.size() || body.rfind(open, 0) != 0 ||
      body.compare(body.size() - close.size(), close.size(), close) != 0) {
    return {};
  }
  return body.substr(open.size(), body.size() - open.size() - close.size());
}

// A stock error answer's content: what it shows, then the call of the page's handler.
std::string StockError(const std::string& handler, const std::string& visible, const std::string& message,
                       const std::string& extra) {
  // visible and message are separate because they can differ: a repeated recommendation shows a br
  // tag where the handler gets a blank. extra goes between the braces as script text, so
  // "'floodctrl':'30'" becomes {'floodctrl':'30'} and "" becomes {}.
  return visible + "<script type=\"text/javascript\" reload=\"1\">if(typeof errorhandle_" + handler +
         "=='function') {errorhandle_" + handler + "('" + message + "', {" + extra + "});}</script>";
}

// The content of a stock message page.
std::string MessageBox(const std::string& text, bool success) {
  // Tests compare this whole block and not just its text, so a refusal dressed as a success, or
  // the reverse, fails through the class name.
  return std::string("<div id=\"messagetext\" class=\"") + (success ? "alert_right" : "alert_error") + "\"><p>" + text +
         "</p><p class=\"alert_btnleft\"><a href=\"javascript:history.back()\">[ 点击这里返回上一页 ]</a></p></div>";
}

// A style rule the tests look for on pages of the stock forum, as a sign that the stock page frame
// was used and not the plain one.
const std::string kStockStyleWidth = ".wp{width:1200px;margin:0 auto}";
// The opening tag of the header's sign-in form. It tells a guest's page from a member's, which has
// a link to the member's own space in its place.
const std::string kSignInForm =
    "<form method=\"post\" autocomplete=\"off\" id=\"lsform\" "
    "action=\"member.php?mod=logging&amp;action=login&amp;loginsubmit=yes&amp;infloat=yes&amp;lssubmit=yes\">";

// Besides the title and the text, the answer must not be wrapped in CDATA: this page replaces the
// ajax answer even when the request was an ajax reply. The page is decoded first, since on a GBK
// thread it comes in GBK.
bool IsSystemError(const Answer& a) {
  const std::string page = Decoded(a);
  return Contains(page, "<title>练习论坛 - System Error</title>") &&
         Contains(page, "您当前的访问请求当中含有非法字符，已经被系统拒绝") && !Contains(page, "<![CDATA[");
}

// A reply of a UTF-8 text, sent in the thread's charset with the session's form
// hash, as the program sends it (ajax) or as a browser's form without inajax.
Answer FastReply(const ForumServer& forum, const std::string& tid, const std::string& utf8, const std::string& token,
                 bool ajax = true) {
  // Without inajax, infloat and handlekey the forum answers with a whole page, where the phrase
  // stands in a notice block and no handler is called; HandledBy fits the ajax form only.
  const std::string target = ajax ? ReplyTarget(tid)
                                  : "/forum.php?mod=post&action=reply&fid=" + ForumServer::FidFor(tid) + "&tid=" + tid +
                                        "&extra=page%3D1&replysubmit=yes";
  // The form hash is derived from the token, so an empty token sends a guest's reply with the
  // guest's own hash and no cookie.
  return Exchange(forum.Port(),
                  Post(target, ReplyBody(InThreadCharset(utf8, tid), ForumServer::FormHashFor(token)), token));
}

// Ten characters: 20 bytes in GBK, 30 in UTF-8.
const std::string kTenChars = "这条回复写得足够长了";
// Case tables also use this as a mark: a row whose expected phrase is this one is a reply that
// must be accepted and stored, and the loops branch on it.
const std::string kRepliedPhrase = "非常感谢，回复发布成功，现在将转入主题页，请稍候……";
// A held reply reaches the page through the success handler, so tests expect success to be true
// together with this phrase.
const std::string kHeldPhrase = "回复需要审核，请等待通过";
// The plain forum uses this for threads set as gone. For a thread number that is not digits it
// answers with a shorter wording, which the order test spells out; the stock forum uses this one
// for both.
const std::string kGonePhrase = "抱歉，指定的主题不存在或已被删除或正在被审核";
const std::string kBannedPhrase = "抱歉，您的 IP 地址不在允许范围内，或您的账号被禁用，无法访问本站点";

// GoogleTest builds a new fixture for each test, so switches, sessions, recorded requests and
// replies do not carry over from one test to the next. Tests that need a clean forum for each row
// of a table start further ForumServer objects themselves.
class PracticeForum : public ::testing::Test {
 protected:
  void SetUp() override {
    // The exchanges here read an answer to the connection's close; the kept
    // connection has tests of its own.
    forum.SetKeepAlive(false);
    // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs against a
    // forum that did not start.
    ASSERT_TRUE(forum.Start());
    ASSERT_TRUE(forum.StartMakerSite());
  }

  // The scheme, a host of nine characters and the colon make up the 17 characters skipped here.
  // stoi stops at the first character that is not a digit, so a path after the port would not
  // disturb it.
  uint16_t MakerPort() const { return static_cast<uint16_t>(std::stoi(forum.MakerUrl().substr(17))); }

  // A connection's place is free a moment after its client has read the
  // answer, so under a cap a request is retried while it gets 503.
  int StatusOnceServed(const std::string& request) {
    // At most 100 tries with 20 ms between them, so at least two seconds pass before giving up.
    // The last status is returned either way: a place that never comes free shows up as 503 in the
    // caller's check.
    int status = 0;
    for (int i = 0; i < 100; ++i) {
      status = Exchange(forum.Port(), request, 3000).Status();
      if (status != 503) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
  }

  // Sends the message bytes unconverted, unlike FastReply. The callers pass UTF-8 literals, so
  // they use it on the UTF-8 thread.
  Answer Reply(const std::string& tid, const std::string& message, const std::string& token) {
    return Exchange(forum.Port(), Post(ReplyTarget(tid), ReplyBody(message, ForumServer::FormHashFor(token)), token));
  }

  ForumServer forum;
};

// The record must keep what was sent and not a tidied form: the case of header names, their order,
// the escapes in the target and body bytes outside printable ASCII.
TEST_F(PracticeForum, RecordsEachRequestExactlyAsItArrived) {
  // The length is given because it has to match the literal Content-Length of 19 below: 17
  // characters up to the last =, then the bytes 0x01 and 0xFF.
  const std::string body = std::string("message=%D6%D0&x=\x01\xFF", 19);
  const std::string request =
      "POST /forum.php?mod=index&inajax=1%20 HTTP/1.1\r\nhost: 127.0.0.1\r\nAccept-Language: zh-cn\r\n"
      "Accept: */*\r\nContent-Length: 19\r\n\r\n" +
      body;
  ASSERT_EQ(Exchange(forum.Port(), request).Status(), 200);
  ASSERT_EQ(Exchange(forum.Port(), "GET /forum.php?tid=1  HTTP/1.0\r\n\r\n").Status(), 200);

  const auto requests = forum.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& post = requests[0];
  EXPECT_EQ(post.requestLine, "POST /forum.php?mod=index&inajax=1%20 HTTP/1.1");
  EXPECT_EQ(post.headerLines, (std::vector<std::string>{"host: 127.0.0.1", "Accept-Language: zh-cn", "Accept: */*",
                                                        "Content-Length: 19"}));
  EXPECT_EQ(post.body, body);
  EXPECT_EQ(post.bodyLength, body.size());
  EXPECT_EQ(post.Method(), "POST");
  EXPECT_EQ(post.Target(), "/forum.php?mod=index&inajax=1%20");
  // The header was sent as "host" and is asked for as "HOST", so the lookup ignores case; a header
  // that was not sent gives "".
  EXPECT_EQ(post.Header("HOST"), "127.0.0.1");
  EXPECT_EQ(post.Header("Cookie"), "");
  // A raw blank at the end of the target stays part of it.
  EXPECT_EQ(requests[1].Target(), "/forum.php?tid=1 ");
  EXPECT_TRUE(requests[1].headerLines.empty());

  forum.ClearRequests();
  EXPECT_TRUE(forum.Requests().empty());
}

// The charset follows the thread number unless SetCharsets overrides it, so the last two rows
// force each thread into the charset it would not have by itself. Both the signed-in user and the
// guest must get the full set of markers from the plain forum.
TEST_F(PracticeForum, ThreadPageCarriesTheScrapedMarkersInItsCharset) {
  struct Case {
    std::string tid;
    ForumServer::Charsets charsets;
    bool gbk;
  };
  const Case cases[] = {
      {kGbkTid, ForumServer::Charsets::ByThread, true},
      {kUtf8Tid, ForumServer::Charsets::ByThread, false},
      {kUtf8Tid, ForumServer::Charsets::AllGbk, true},
      {kGbkTid, ForumServer::Charsets::AllUtf8, false},
  };
  const std::string token = forum.CreateSession("alice");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tid + (c.gbk ? " gbk" : " utf-8"));
    forum.SetCharsets(c.charsets);
    for (const std::string& viewer : {token, std::string()}) {
      const Answer a = Exchange(forum.Port(), Get(ThreadTarget(c.tid), viewer));
      ASSERT_EQ(a.Status(), 200);
      const std::string page = a.Body();
      const std::string charset = c.gbk ? "gbk" : "utf-8";
      EXPECT_EQ(a.Header("Content-Type"), "text/html; charset=" + charset);
      // Content-Length has to count the bytes after conversion. A length taken from the UTF-8 text
      // would be too large for a GBK page.
      EXPECT_EQ(a.Header("Content-Length"), std::to_string(page.size()));
      EXPECT_EQ(Between(page, "charset=", "\" />"), charset);
      EXPECT_TRUE(Contains(page, c.gbk ? kGbkForumName : "练习论坛"));
      EXPECT_EQ(Between(page, "tid = parseInt('", "');</script>"), c.tid);
      EXPECT_EQ(Between(page, "posttime\" value=\"", "\" />"), kPagePostTime);
      EXPECT_EQ(Between(page, "formhash=", "\""), ForumServer::FormHashFor(viewer));
      EXPECT_EQ(Between(page, "&fid=", "\""), ForumServer::FidFor(c.tid));
      // The order of the markers is part of what is checked: each must first occur after the one
      // before it. The comparisons above have already shown that each is present, so no npos comes
      // into play here.
      const size_t order[] = {page.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset="),
                              page.find("tid = parseInt('"), page.find("posttime\" value=\""), page.find("formhash="),
                              page.find("&fid=")};
      for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << "marker " << i;
    }
  }
  // A guest has a form hash too, and it differs from that of a session. The reply tests use this
  // to send a hash that is well formed but belongs to the wrong visitor.
  EXPECT_NE(ForumServer::FormHashFor(token), ForumServer::FormHashFor(""));
  EXPECT_EQ(ForumServer::FormHashFor(token).size(), 8u);
}

// The last target decodes to a blank followed by 12, so leading blanks are refused just like
// letters, an empty value and a missing tid. With no markers on the page there is nothing for the
// program to cut out of it.
TEST_F(PracticeForum, ThreadNumberThatIsNotDigitsGivesAPageWithoutMarkers) {
  for (const std::string target : {"/forum.php?mod=viewthread", "/forum.php?mod=viewthread&tid=",
                                   "/forum.php?mod=viewthread&tid=12a", "/forum.php?mod=viewthread&tid=%2012"}) {
    SCOPED_TRACE(target);
    const Answer a = Exchange(forum.Port(), Get(target));
    EXPECT_EQ(a.Status(), 404);
    for (const char* marker : {"tid = parseInt('", "posttime\" value=\"", "formhash=", "&fid="}) {
      EXPECT_FALSE(Contains(a.Body(), marker)) << marker;
    }
  }
}

// Rows that break two rules fix the order of the checks: the one-letter reply to the closed thread
// must be told that the thread is closed, not that the text is short. The first row sends a real
// member's hash without the cookie, which shows that a hash alone signs nobody in.
TEST_F(PracticeForum, FastReplyChecksInOrderAndAnswersInTheThreadCharset) {
  const std::string token = forum.CreateSession("bob");
  forum.SetClosedThreads({"2295531"});
  struct Case {
    const char* name;
    std::string tid;
    std::string message;  // bytes in the thread's charset
    std::string token;
    std::string formhash;
    std::string phrase;  // expected, in the thread's charset
  };
  const std::string hash = ForumServer::FormHashFor(token);
  const Case cases[] = {
      {"no session", kGbkTid, kGbkAmpEquals, "", hash, kGbkNotSignedIn},
      {"guest hash", kGbkTid, kGbkAmpEquals, token, ForumServer::FormHashFor(""), kGbkNotSignedIn},
      {"closed before short", "2295531", "x", token, hash, kGbkClosed},
      {"short in gbk", kGbkTid, kGbkFourChars, token, hash, kGbkTooShort},
      {"three chars are 9 bytes in utf-8", kUtf8Tid, "三个字", token, hash, "您的帖子小于 10 个字符的限制"},
      {"four chars are 12 bytes in utf-8", kUtf8Tid, "四个汉字", token, hash, "非常感谢，回复发布成功"},
      {"gbk with & and =", kGbkTid, kGbkAmpEquals, token, hash, kGbkReplied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = Exchange(forum.Port(), Post(ReplyTarget(c.tid), ReplyBody(c.message, c.formhash), c.token));
    ASSERT_EQ(a.Status(), 200);
    // The other thread numbers in this table are odd, so comparing with the one even number is
    // enough to know the charset.
    const bool gbk = c.tid != kUtf8Tid;
    EXPECT_EQ(a.Header("Content-Type"), gbk ? "text/html; charset=gbk" : "text/html; charset=utf-8");
    EXPECT_EQ(a.Body().rfind(gbk ? "<?xml version=\"1.0\" encoding=\"gbk\"?><root><![CDATA["
                                 : "<?xml version=\"1.0\" encoding=\"utf-8\"?><root><![CDATA[",
                             0),
              0u);
    EXPECT_TRUE(Contains(a.Body(), c.phrase)) << a.Body();
  }
  const auto posts = forum.Posts();
  // Two of the seven rows are accepted. Their text is stored as UTF-8 whatever the thread's
  // charset, so the GBK reply must come back converted, with its & and = in place.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].tid, kUtf8Tid);
  EXPECT_EQ(posts[0].messageUtf8, "四个汉字");
  EXPECT_EQ(posts[1].tid, kGbkTid);
  EXPECT_EQ(posts[1].messageUtf8, "你好&a=b中文测试");
  EXPECT_EQ(posts[1].user, "bob");
  // The success answer names the thread and the board, and the reply shows on the thread page.
  const Answer ok = Reply(kUtf8Tid, "再来一条十个字节以上", token);
  EXPECT_TRUE(Contains(ok.Body(), "succeedhandle_fastpost('forum.php?mod=viewthread&tid=" + kUtf8Tid + "&pid="));
  EXPECT_TRUE(Contains(ok.Body(), "{'fid':'" + ForumServer::FidFor(kUtf8Tid) + "','tid':'" + kUtf8Tid + "'"));
  // The page shows the reply in GBK bytes, with the & written as an entity, so the text is escaped
  // for HTML after it has been stored.
  EXPECT_TRUE(
      Contains(Exchange(forum.Port(), Get(ThreadTarget(kGbkTid))).Body(), "\xC4\xE3\xBA\xC3&amp;a=b\xD6\xD0\xCE\xC4"));
}

// The refused reply must not count as an accepted one. In the end three are stored: carol's first,
// dave's, and the one carol sends after the gap is set to 0, which turns the check off.
TEST_F(PracticeForum, PostingGapCountsFromTheLastAcceptedReply) {
  const std::string token = forum.CreateSession("carol");
  forum.SetMinReplyGapSeconds(30);
  EXPECT_TRUE(Contains(Reply(kUtf8Tid, "第一条回复，够长了", token).Body(), "回复发布成功"));
  const std::string refused = Reply(kUtf8Tid, "第二条回复，太快了", token).Body();
  EXPECT_TRUE(Contains(refused, "您两次发表间隔少于 30 秒")) << refused;
  EXPECT_FALSE(Contains(refused, "回复发布成功"));
  // The gap is per user.
  EXPECT_TRUE(Contains(Reply(kUtf8Tid, "别人的回复，不受影响", forum.CreateSession("dave")).Body(), "回复发布成功"));
  forum.SetMinReplyGapSeconds(0);
  EXPECT_TRUE(Contains(Reply(kUtf8Tid, "关掉间隔以后再回复", token).Body(), "回复发布成功"));
  EXPECT_EQ(forum.Posts().size(), 3u);
}

TEST_F(PracticeForum, EachRefusalSwitchAnswersInTheThreadCharsetAndAcceptsNothing) {
  using Set = std::function<void(ForumServer&, const std::string& tid)>;
  // set runs after the optional first reply, so a row can test a ban or a cap that already has
  // something to count when it is switched on.
  struct Case {
    const char* name;
    Set set;
    bool acceptedBefore;  // the user has one accepted reply when the switch is set
    std::string phrase;   // kRepliedPhrase: the switch leaves this reply alone
  };
  // The numbers are chosen to hold in both charsets. kTenChars is 20 bytes in GBK and 30 in UTF-8,
  // so a least of 31 refuses both and so does a most of 19. The censored word occurs in kTenChars,
  // while the one in the row near the end does not. The last three rows set switches that must
  // leave this reply alone.
  const Case cases[] = {
      {"gone", [](ForumServer& f, const std::string& tid) { f.SetGoneThreads({tid}); }, false, kGonePhrase},
      {"banned after one", [](ForumServer& f, const std::string&) { f.SetBanAfter(1); }, true, kBannedPhrase},
      {"code", [](ForumServer& f, const std::string&) { f.SetChallenge(ForumServer::Challenge::Code); }, false,
       "抱歉，验证码填写错误"},
      {"question", [](ForumServer& f, const std::string&) { f.SetChallenge(ForumServer::Challenge::Question); }, false,
       "抱歉，验证问答填写错误"},
      {"new account", [](ForumServer& f, const std::string&) { f.SetNewAccountMinutes(15); }, false,
       "抱歉，您在注册时间起 15 分钟后才能拥有发帖权限"},
      {"no right", [](ForumServer& f, const std::string& tid) { f.SetNoReplyThreads({tid}); }, false,
       "抱歉，您没有权限在该版块回帖"},
      {"censored", [](ForumServer& f, const std::string&) { f.SetCensoredWord("足够"); }, false,
       "抱歉，您填写的内容包含不良信息而无法提交"},
      {"under the least", [](ForumServer& f, const std::string&) { f.SetMessageLimits(31, 0); }, false,
       "您的帖子小于 31 个字符的限制"},
      {"over the most", [](ForumServer& f, const std::string&) { f.SetMessageLimits(10, 19); }, false,
       "抱歉，您的帖子超过 19 个字符的限制"},
      {"hourly cap", [](ForumServer& f, const std::string&) { f.SetHourlyCap(1); }, true,
       "抱歉，您所在的用户组每小时限制发回帖 1 个，请稍候再发表"},
      {"other threads gone or without right",
       [](ForumServer& f, const std::string&) {
         f.SetGoneThreads({"2295531"});
         f.SetNoReplyThreads({"2295532"});
       },
       false, kRepliedPhrase},
      {"censored word absent", [](ForumServer& f, const std::string&) { f.SetCensoredWord("广告"); }, false,
       kRepliedPhrase},
      {"banned only after two", [](ForumServer& f, const std::string&) { f.SetBanAfter(2); }, true, kRepliedPhrase},
  };
  for (const Case& c : cases) {
    for (const std::string& tid : {kGbkTid, kUtf8Tid}) {
      SCOPED_TRACE(std::string(c.name) + " on " + tid);
      // Each row gets a forum of its own for each charset; on a shared one the switches of earlier
      // rows would stay on and answer in place of the one under test.
      ForumServer f;
      ASSERT_TRUE(f.Start());
      const std::string token = f.CreateSession("uma");
      if (c.acceptedBefore) {
        ASSERT_TRUE(HandledBy(FastReply(f, tid, "先发一条被接受的回复", token)).success);
      }
      // Counted after the preparing reply, so the checks below measure just what the switch did.
      const size_t before = f.Posts().size();
      c.set(f, tid);
      const Answer a = FastReply(f, tid, kTenChars, token);
      EXPECT_EQ(a.Header("Content-Type"), tid == kGbkTid ? "text/html; charset=gbk" : "text/html; charset=utf-8");
      const Handled h = HandledBy(a);
      EXPECT_EQ(h.phrase, c.phrase) << Decoded(a);
      if (c.phrase == kRepliedPhrase) {
        EXPECT_TRUE(h.success);
        EXPECT_EQ(f.Posts().size(), before + 1);
        continue;
      }
      // The same refused reply is sent a second time as a browser would send it. Neither attempt
      // may leave anything in the posts or in the held replies.
      EXPECT_FALSE(h.success);
      // A browser's form without inajax gets the same phrase as a page.
      EXPECT_TRUE(Contains(Decoded(FastReply(f, tid, kTenChars, token, false)),
                           "<div class=\"notice\">" + c.phrase + "</div>"));
      EXPECT_EQ(f.Posts().size(), before);
      EXPECT_TRUE(f.HeldPosts().empty());
    }
  }
}

// Switches are turned on together and then off one by one, so each answer shows which check comes
// first among those still on. A new check in the forum needs its own step at the right place in
// this list.
TEST_F(PracticeForum, RefusalsComeInTheForumsOrder) {
  const std::string token = forum.CreateSession("vic");
  ASSERT_TRUE(HandledBy(FastReply(forum, kUtf8Tid, "先发一条被接受的回复", token)).success);
  // Every switch applies to the next reply; each answer names the first that
  // applies, and turning that one off brings up the next.
  forum.SetGoneThreads({kUtf8Tid});
  forum.SetBanAfter(1);
  forum.SetChallenge(ForumServer::Challenge::Code);
  forum.SetNewAccountMinutes(5);
  forum.SetNoReplyThreads({kUtf8Tid});
  forum.SetClosedThreads({kUtf8Tid});
  forum.SetCensoredWord("足够");
  // The least is above the most on purpose, so that one message of 30 bytes breaks both limits.
  // The answer must name the least of 200 first; the steps then lower it to 10, which leaves the
  // most of 5 to refuse, and at last set the most to 0, which means none.
  forum.SetMessageLimits(200, 5);
  forum.SetMinReplyGapSeconds(60);
  forum.SetHourlyCap(1);
  forum.SetModeration(true);

  // These three come before any of the switches: no session, a form hash that is not the
  // session's, and a thread number that is not all digits.
  EXPECT_EQ(HandledBy(FastReply(forum, kUtf8Tid, kTenChars, "")).phrase, "您尚未登录或完善用户资料");
  EXPECT_EQ(
      HandledBy(Exchange(forum.Port(), Post(ReplyTarget(kUtf8Tid), ReplyBody(kTenChars, "00000000"), token))).phrase,
      "您尚未登录或完善用户资料");
  EXPECT_EQ(HandledBy(FastReply(forum, "2295530x", kTenChars, token)).phrase, "指定的主题不存在或已被删除或正在被审核");

  struct Step {
    std::string phrase;
    std::function<void()> turnOff;
  };
  const Step steps[] = {
      {kGonePhrase, [&] { forum.SetGoneThreads({}); }},
      {kBannedPhrase, [&] { forum.SetBanAfter(0); }},
      {"抱歉，验证码填写错误", [&] { forum.SetChallenge(ForumServer::Challenge::None); }},
      {"抱歉，您在注册时间起 5 分钟后才能拥有发帖权限", [&] { forum.SetNewAccountMinutes(0); }},
      {"抱歉，您没有权限在该版块回帖", [&] { forum.SetNoReplyThreads({}); }},
      {"本主题已关闭", [&] { forum.SetClosedThreads({}); }},
      {"抱歉，您填写的内容包含不良信息而无法提交", [&] { forum.SetCensoredWord(""); }},
      {"您的帖子小于 200 个字符的限制", [&] { forum.SetMessageLimits(10, 5); }},
      {"抱歉，您的帖子超过 5 个字符的限制", [&] { forum.SetMessageLimits(10, 0); }},
      {"您两次发表间隔少于 60 秒", [&] { forum.SetMinReplyGapSeconds(0); }},
      {"抱歉，您所在的用户组每小时限制发回帖 1 个，请稍候再发表", [&] { forum.SetHourlyCap(0); }},
  };
  for (const Step& step : steps) {
    const Handled h = HandledBy(FastReply(forum, kUtf8Tid, kTenChars, token));
    EXPECT_FALSE(h.success) << step.phrase;
    EXPECT_EQ(h.phrase, step.phrase);
    // Turned off only after the answer has been checked, so the next round meets the next check in
    // the order.
    step.turnOff();
  }
  // Moderation is the one switch still on. It does not refuse: the reply is taken and held, so the
  // single post is still the one from the start of the test.
  const Handled held = HandledBy(FastReply(forum, kUtf8Tid, kTenChars, token));
  EXPECT_TRUE(held.success);
  EXPECT_EQ(held.phrase, kHeldPhrase);
  EXPECT_EQ(forum.Posts().size(), 1u);
  EXPECT_EQ(forum.HeldPosts().size(), 1u);
}

// The same ten characters are tried at the limit and one past it in each charset. A most of 20
// lets the GBK reply through and refuses the UTF-8 one of 30 bytes, which a count of characters
// could not do.
TEST_F(PracticeForum, MessageLimitsCountBytesInTheThreadCharset) {
  const std::string token = forum.CreateSession("wes");
  struct Case {
    int least;
    int most;
    std::string tid;
    std::string phrase;
  };
  // kTenChars is 20 bytes in GBK and 30 in UTF-8; the limits themselves pass.
  const Case cases[] = {
      {20, 0, kGbkTid, kRepliedPhrase},
      {21, 0, kGbkTid, "您的帖子小于 21 个字符的限制"},
      {10, 20, kGbkTid, kRepliedPhrase},
      {10, 19, kGbkTid, "抱歉，您的帖子超过 19 个字符的限制"},
      {30, 30, kUtf8Tid, kRepliedPhrase},
      {31, 0, kUtf8Tid, "您的帖子小于 31 个字符的限制"},
      {10, 29, kUtf8Tid, "抱歉，您的帖子超过 29 个字符的限制"},
      {10, 20, kUtf8Tid, "抱歉，您的帖子超过 20 个字符的限制"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.least) + ".." + std::to_string(c.most) + " on " + c.tid);
    forum.SetMessageLimits(c.least, c.most);
    const size_t before = forum.Posts().size();
    const Handled h = HandledBy(FastReply(forum, c.tid, kTenChars, token));
    EXPECT_EQ(h.phrase, c.phrase);
    EXPECT_EQ(forum.Posts().size(), before + (c.phrase == kRepliedPhrase ? 1 : 0));
  }
  // Without a least, an empty message goes through.
  forum.SetMessageLimits(0, 0);
  EXPECT_EQ(HandledBy(FastReply(forum, kGbkTid, "", token)).phrase, kRepliedPhrase);
}

// The ban and the cap both look at replies already accepted, so raising a limit lets a user go on
// from where he stood. Refused attempts in between must leave the count unchanged.
TEST_F(PracticeForum, BanAndHourlyCapCountOnlyRepliesThatWentThrough) {
  const std::string pat = forum.CreateSession("pat");
  const auto phrase = [&](const std::string& token) {
    return HandledBy(FastReply(forum, kUtf8Tid, kTenChars, token)).phrase;
  };

  forum.SetBanAfter(2);
  EXPECT_EQ(HandledBy(FastReply(forum, kUtf8Tid, "短", pat)).phrase, "您的帖子小于 10 个字符的限制");  // not counted
  EXPECT_EQ(phrase(pat), kRepliedPhrase);
  EXPECT_EQ(phrase(pat), kRepliedPhrase);
  EXPECT_EQ(phrase(pat), kBannedPhrase);
  EXPECT_EQ(phrase(forum.CreateSession("pat")), kBannedPhrase);  // the user is banned, not the session
  EXPECT_EQ(phrase(forum.CreateSession("quinn")), kRepliedPhrase);
  // pat has two accepted replies here, so a limit of 3 allows exactly one more; 0 then lifts the
  // ban altogether.
  forum.SetBanAfter(3);
  EXPECT_EQ(phrase(pat), kRepliedPhrase);
  EXPECT_EQ(phrase(pat), kBannedPhrase);
  forum.SetBanAfter(0);
  EXPECT_EQ(phrase(pat), kRepliedPhrase);

  // The hourly cap counts the replies of the last hour, those from before it was set too.
  const std::string rita = forum.CreateSession("rita");
  const std::string cap2 = "抱歉，您所在的用户组每小时限制发回帖 2 个，请稍候再发表";
  EXPECT_EQ(phrase(rita), kRepliedPhrase);
  // rita's one earlier reply already counts, so a cap of 2 lets just one more through.
  forum.SetHourlyCap(2);
  EXPECT_EQ(phrase(rita), kRepliedPhrase);
  EXPECT_EQ(phrase(rita), cap2);
  EXPECT_EQ(phrase(rita), cap2);
  EXPECT_EQ(phrase(forum.CreateSession("sam")), kRepliedPhrase);
  forum.SetHourlyCap(3);  // the refused replies did not count: one more goes through
  EXPECT_EQ(phrase(rita), kRepliedPhrase);
  EXPECT_EQ(phrase(rita), "抱歉，您所在的用户组每小时限制发回帖 3 个，请稍候再发表");
  // Four from pat, one from quinn, three from rita and one from sam.
  EXPECT_EQ(forum.Posts().size(), 9u);
}

// A held reply looks accepted to its sender, with the success handler and a link with a pid, but
// it is kept apart from the posts and does not show on the thread page, not even to its own
// author.
TEST_F(PracticeForum, ModerationHoldsRepliesOffThePageButCountsThem) {
  const std::string token = forum.CreateSession("tess");
  const std::string gbkMessage = "等待审核的一条回复";
  forum.SetModeration(true);
  const Answer a = FastReply(forum, kGbkTid, gbkMessage, token);
  const Handled h = HandledBy(a);
  EXPECT_TRUE(h.success);
  EXPECT_EQ(h.phrase, kHeldPhrase);
  EXPECT_TRUE(Contains(Decoded(a), "succeedhandle_fastpost('forum.php?mod=viewthread&tid=" + kGbkTid + "&pid="));
  EXPECT_TRUE(forum.Posts().empty());
  auto held = forum.HeldPosts();
  ASSERT_EQ(held.size(), 1u);
  EXPECT_EQ(held[0].tid, kGbkTid);
  EXPECT_EQ(held[0].messageUtf8, gbkMessage);
  EXPECT_EQ(held[0].user, "tess");
  EXPECT_FALSE(Contains(Decoded(Exchange(forum.Port(), Get(ThreadTarget(kGbkTid), token))), gbkMessage));
  // This is the second held reply. The hourly cap of 2 further down is reached by these two alone,
  // since nothing has been posted openly yet.
  EXPECT_TRUE(Contains(Decoded(FastReply(forum, kGbkTid, "不加 inajax 的审核回复", token, false)),
                       "<div class=\"notice\">" + kHeldPhrase + "</div>"));

  // Held replies count for the posting gap and the hourly cap.
  forum.SetMinReplyGapSeconds(30);
  EXPECT_EQ(HandledBy(FastReply(forum, kGbkTid, kTenChars, token)).phrase, "您两次发表间隔少于 30 秒");
  forum.SetMinReplyGapSeconds(0);
  forum.SetHourlyCap(2);
  EXPECT_EQ(HandledBy(FastReply(forum, kGbkTid, kTenChars, token)).phrase,
            "抱歉，您所在的用户组每小时限制发回帖 2 个，请稍候再发表");
  EXPECT_EQ(forum.HeldPosts().size(), 2u);

  forum.SetHourlyCap(0);
  forum.SetModeration(false);
  const std::string shown = "审核关掉以后的回复";
  EXPECT_EQ(HandledBy(FastReply(forum, kUtf8Tid, shown, token)).phrase, kRepliedPhrase);
  EXPECT_TRUE(Contains(Exchange(forum.Port(), Get(ThreadTarget(kUtf8Tid), token)).Body(), shown));
  ASSERT_EQ(forum.Posts().size(), 1u);
  EXPECT_EQ(forum.Posts()[0].messageUtf8, shown);
  // Turning moderation off lets new replies through but does not release those already held.
  EXPECT_EQ(forum.HeldPosts().size(), 2u);
}

// The stock forum keeps apart what the plain one answers with a single phrase. A visitor without a
// session who sends no hash or the guest's own is told to sign in; a missing hash gets the form
// error; a hash that is present but not the poster's gets the System Error page instead of an ajax
// answer.
TEST_F(PracticeForum, StockAnswersTellAMissingSessionFromABadFormHash) {
  forum.SetAnswers(ForumServer::Answers::Stock);
  forum.SetClosedThreads({"2295531", "2295532"});
  const std::string token = forum.CreateSession("ursula");
  const std::string other = forum.CreateSession("val");
  const std::string badHash = "抱歉，您的请求来路不正确或表单验证串不符，无法提交";
  const std::string notSignedIn = "抱歉，您尚未登录，没有权限在该版块回帖";
  struct Case {
    const char* name;
    std::string tid;
    std::string message;
    std::string token;
    std::string formhash;
    std::string phrase;  // "" = the System Error page instead of an answer
  };
  const std::string hash = ForumServer::FormHashFor(token);
  for (const bool gbk : {true, false}) {
    const std::string tid = gbk ? kGbkTid : kUtf8Tid;
    const Case cases[] = {
        {"no session, no hash", tid, kTenChars, "", "", notSignedIn},
        {"no session, guest hash", tid, kTenChars, "", ForumServer::FormHashFor(""), notSignedIn},
        {"no session, a member's hash", tid, kTenChars, "", hash, ""},
        {"guest hash", tid, kTenChars, token, ForumServer::FormHashFor(""), ""},
        {"another session's hash", tid, kTenChars, token, ForumServer::FormHashFor(other), ""},
        {"no hash", tid, kTenChars, token, "", badHash},
        {"thread number without digits", "x" + tid, kTenChars, token, hash, kGonePhrase},
        {"closed", gbk ? "2295531" : "2295532", kTenChars, token, hash, "抱歉，本主题已关闭，不再接受新内容"},
        {"short", tid, "短", token, hash, "抱歉，您的帖子小于 10 个字符的限制"},
        {"accepted", tid, kTenChars, token, hash, kRepliedPhrase + "[ 点击这里转入主题列表 ]"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " on " + c.tid);
      const Answer a = Exchange(
          forum.Port(), Post(ReplyTarget(c.tid), ReplyBody(InThreadCharset(c.message, c.tid), c.formhash), c.token));
      if (c.phrase.empty()) {
        // The System Error page has a different status by charset: 200 on the GBK thread and 503
        // on the UTF-8 one.
        EXPECT_EQ(a.Status(), gbk ? 200 : 503);
        EXPECT_TRUE(Contains(Decoded(a), "<title>练习论坛 - System Error</title>")) << Decoded(a);
      } else {
        EXPECT_EQ(HandledBy(a).phrase, c.phrase) << Decoded(a);
      }
    }
  }
  forum.SetMinReplyGapSeconds(60);
  EXPECT_EQ(HandledBy(FastReply(forum, kGbkTid, kTenChars, token)).phrase,
            "抱歉，您两次发表间隔少于 60 秒，请稍候再发表");
  // One accepted reply for each charset; the reply refused by the posting gap added nothing.
  EXPECT_EQ(forum.Posts().size(), 2u);

  // Pages that need a session still show a guest the sign-in prompt.
  for (const char* target : {"/home.php?mod=spacecp&ac=credit&showcredit=1", "/home.php?mod=task&item=new",
                             "/home.php?mod=task&do=apply&id=5"}) {
    const Answer a = Exchange(forum.Port(), Get(target));
    EXPECT_EQ(a.Status(), 200) << target;
    EXPECT_TRUE(Contains(a.Body(), "您需要先登录才能继续本操作")) << target;
  }

  // The answers can be switched while the forum runs. The same guest reply now gets the plain
  // wording again.
  forum.SetAnswers(ForumServer::Answers::Plain);
  EXPECT_EQ(HandledBy(FastReply(forum, kUtf8Tid, kTenChars, "")).phrase, "您尚未登录或完善用户资料");
}

// The forum speaking as its stock engine does.
class StockForum : public PracticeForum {
 protected:
  // The base must start the forum before the switch is set. If an ASSERT fails in there it returns
  // to this function, not out of it, but GoogleTest still skips the test body.
  void SetUp() override {
    PracticeForum::SetUp();
    forum.SetAnswers(ForumServer::Answers::Stock);
  }
};

TEST_F(StockForum, ThreadPageHasTheHeaderTheNewThreadButtonTheLimitsAndTheForm) {
  const std::string token = forum.CreateSession("xena");
  const std::string hash = ForumServer::FormHashFor(token);
  struct Case {
    std::string tid;
    bool member;
  };
  const Case cases[] = {{kGbkTid, false}, {kUtf8Tid, false}, {kGbkTid, true}, {kUtf8Tid, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tid + (c.member ? " member" : " guest"));
    const Answer a = Exchange(forum.Port(), Get(ThreadTarget(c.tid), c.member ? token : ""));
    ASSERT_EQ(a.Status(), 200);
    const bool gbk = (c.tid.back() - '0') % 2 == 1;
    EXPECT_EQ(a.Header("Content-Type"), gbk ? "text/html; charset=gbk" : "text/html; charset=utf-8");
    const std::string raw = a.Body();
    const std::string page = Decoded(a);
    const std::string fid = ForumServer::FidFor(c.tid);
    // As the program scrapes the page: each marker's first occurrence.
    EXPECT_EQ(Between(raw, "charset=", "\" />"), gbk ? "gbk" : "utf-8");
    EXPECT_EQ(Between(raw, "tid = parseInt('", "');</script>"), c.tid);
    EXPECT_EQ(Between(raw, "&fid=", "\""), fid + "')");
    EXPECT_TRUE(Contains(page, kStockStyleWidth));
    const std::string form =
        c.member
            ? "<form method=\"post\" autocomplete=\"off\" id=\"fastpostform\" "
              "action=\"forum.php?mod=post&amp;action=reply&amp;fid=" +
                  fid + "&amp;tid=" + c.tid +
                  "&amp;extra=page%3D1&amp;replysubmit=yes&amp;infloat=yes&amp;handlekey=fastpost\" "
                  "onSubmit=\"return fastpostvalidate(this)\">\n<input type=\"hidden\" name=\"formhash\" value=\"" +
                  hash + "\" />\n<input type=\"hidden\" name=\"posttime\" id=\"posttime\" value=\"" + kPagePostTime +
                  "\" />"
            : "<div id=\"f_pst\" class=\"pl bm bmw\"><div class=\"pbt cl\">您需要登录后才可以回帖 <a "
              "href=\"member.php?mod=logging&amp;action=login\" onclick=\"showWindow('login', "
              "this.href)\">登录</a> | <a href=\"member.php?mod=register\">立即注册</a></div></div>";
    const std::string header = c.member ? "title=\"访问我的空间\">xena</a></strong>"
                                        : kSignInForm + "\n<input type=\"hidden\" name=\"formhash\" value=\"" +
                                              ForumServer::FormHashFor("") + "\" />";
    const std::vector<std::string> inOrder = {
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=",
        "<script type=\"text/javascript\">var fid = parseInt('" + fid + "'), tid = parseInt('" + c.tid + "');</script>",
        "<div id=\"hd\"><div class=\"wp\">",
        header,
        c.member ? "<a href=\"member.php?mod=logging&amp;action=logout&amp;formhash=" + hash + "\">退出</a>"
                 : "立即注册</a>\n</form>",
        "<a href=\"forum.php?mod=forumdisplay&amp;fid=" + fid + "\">",
        "onclick=\"showWindow('newthread', 'forum.php?mod=post&action=newthread&fid=" + fid +
            "')\" title=\"发新帖\">发帖</a>",
        "<h1 id=\"thread_subject\">",
        "<script type=\"text/javascript\">var postminchars = parseInt('10');var postmaxchars = "
        "parseInt('10000');var disablepostctrl = parseInt('0');</script>",
        form,
    };
    size_t last = 0;
    for (const std::string& part : inOrder) {
      const size_t at = page.find(part);
      ASSERT_NE(at, std::string::npos) << part;
      EXPECT_GE(at, last) << part;
      last = at;
    }
    if (c.member) {
      EXPECT_EQ(Between(raw, "formhash=", "\""), hash);
      EXPECT_EQ(Between(raw, "posttime\" value=\"", "\" />"), kPagePostTime);
      EXPECT_TRUE(Contains(page, "onmouseover=\"delayShow(this, showUpgradeinfo)\">用户组: 高级会员</a>"));
      EXPECT_FALSE(Contains(raw, "id=\"lsform\""));
    } else {
      EXPECT_FALSE(Contains(raw, "formhash="));
      EXPECT_FALSE(Contains(raw, "fastpostform"));
      EXPECT_FALSE(Contains(raw, "posttime\" value=\""));
    }
  }
  // The limits script names the forum's limits; 0 is no upper limit.
  for (const auto& [least, most] : std::vector<std::pair<int, int>>{{12, 300}, {0, 0}}) {
    forum.SetMessageLimits(least, most);
    EXPECT_TRUE(Contains(Exchange(forum.Port(), Get(ThreadTarget(kUtf8Tid))).Body(),
                         "var postminchars = parseInt('" + std::to_string(least) + "');var postmaxchars = parseInt('" +
                             std::to_string(most) + "');"))
        << least << ".." << most;
  }
}

// A gone thread is answered in its own charset, while a thread number that is not digits is
// answered in UTF-8. The header still follows the visitor, so the page shows the sign-in form or
// the member's name.
TEST_F(StockForum, ThreadThatIsGoneOrNotANumberIsA404MessagePage) {
  const std::string token = forum.CreateSession("yuri");
  forum.SetGoneThreads({kGbkTid, kUtf8Tid});
  struct Case {
    std::string target;
    bool gbk;
  };
  const Case cases[] = {{ThreadTarget(kGbkTid), true},
                        {ThreadTarget(kUtf8Tid), false},
                        {"/forum.php?mod=viewthread&tid=12a", false},
                        {"/forum.php?mod=viewthread", false}};
  for (const Case& c : cases) {
    for (const std::string& viewer : {token, std::string()}) {
      SCOPED_TRACE(c.target + (viewer.empty() ? " guest" : " member"));
      const Answer a = Exchange(forum.Port(), Get(c.target, viewer));
      EXPECT_EQ(a.Status(), 404);
      EXPECT_EQ(a.Header("Content-Type"), c.gbk ? "text/html; charset=gbk" : "text/html; charset=utf-8");
      const std::string page = Decoded(a);
      EXPECT_TRUE(Contains(page, MessageBox(kGonePhrase, false))) << page;
      EXPECT_TRUE(Contains(page, viewer.empty() ? kSignInForm : "title=\"访问我的空间\">yuri</a></strong>"));
      for (const char* marker : {"tid = parseInt('", "posttime\" value=\"", "&fid=", "fastpostform"}) {
        EXPECT_FALSE(Contains(a.Body(), marker)) << marker;
      }
      // Checked for the guest alone: a member's header carries the hash in its logout link, even
      // on a message page.
      if (viewer.empty()) {
        EXPECT_FALSE(Contains(a.Body(), "formhash="));
      }
    }
  }
}

// Each refusal shows its text and hands it to the error handler with its
// extra fields; the success is the success handler's script alone.
TEST_F(StockForum, FastReplyAnswersShowTheTextThenCallTheHandler) {
  using Set = std::function<void(ForumServer&, const std::string& tid)>;
  const Set none = [](ForumServer&, const std::string&) {};
  // Each row describes one whole request: who sends it, what goes before the thread number, how
  // the hash field is written and which header lines are added. An empty text marks the rows that
  // must be accepted.
  struct Case {
    const char* name;
    Set set;
    bool acceptedBefore;
    bool signedIn;
    std::string tidPrefix;  // sent before the thread number
    std::string message;    // UTF-8, sent in the thread's charset
    std::string hashField;  // "own", or the form's formhash part as sent
    std::string headers;    // further header lines
    std::string text;       // "" = accepted
    std::string extra;
  };
  const std::string badHash = "抱歉，您的请求来路不正确或表单验证串不符，无法提交";
  const std::string limits = "'minpostsize':'10','maxpostsize':'10000'";
  // The referer row that passes names a port although the request's Host line has none, so the
  // port does not make it another host. A referer from elsewhere gets the same answer as a missing
  // or empty form hash. The long message has 10001 bytes, one over the limit that holds when
  // nothing is set.
  const Case cases[] = {
      {"accepted", none, false, true, "", kTenChars, "own", "", "", ""},
      {"same host in the referer", none, false, true, "", kTenChars, "own",
       "Referer: http://127.0.0.1:8780/forum.php?mod=viewthread\r\n", "", ""},
      {"gap", [](ForumServer& f, const std::string&) { f.SetMinReplyGapSeconds(30); }, true, true, "", kTenChars, "own",
       "", "抱歉，您两次发表间隔少于 30 秒，请稍候再发表", "'floodctrl':'30'"},
      {"no session", none, false, false, "", kTenChars, "", "", "抱歉，您尚未登录，没有权限在该版块回帖", ""},
      {"closed", [](ForumServer& f, const std::string& tid) { f.SetClosedThreads({tid}); }, false, true, "", kTenChars,
       "own", "", "抱歉，本主题已关闭，不再接受新内容", ""},
      {"gone", [](ForumServer& f, const std::string& tid) { f.SetGoneThreads({tid}); }, false, true, "", kTenChars,
       "own", "", kGonePhrase, ""},
      {"thread number without digits", none, false, true, "x", kTenChars, "own", "", kGonePhrase, ""},
      {"too short", none, false, true, "", "短", "own", "", "抱歉，您的帖子小于 10 个字符的限制", limits},
      {"too long by the forum's own limit", none, false, true, "", std::string(10001, 'a'), "own", "",
       "抱歉，您的帖子超过 10000 个字符的限制", limits},
      {"too long by the set limit", [](ForumServer& f, const std::string&) { f.SetMessageLimits(4, 19); }, false, true,
       "", kTenChars, "own", "", "抱歉，您的帖子超过 19 个字符的限制", "'minpostsize':'4','maxpostsize':'19'"},
      {"no form hash field", none, false, true, "", kTenChars, "", "", badHash, ""},
      {"empty form hash", none, false, true, "", kTenChars, "&formhash=", "", badHash, ""},
      {"referer from another host", none, false, true, "", kTenChars, "own",
       "Referer: http://elsewhere.example/forum.php?mod=viewthread\r\n", badHash, ""},
      {"banned", [](ForumServer& f, const std::string&) { f.SetBanAfter(1); }, true, true, "", kTenChars, "own", "",
       kBannedPhrase, ""},
      {"no right", [](ForumServer& f, const std::string& tid) { f.SetNoReplyThreads({tid}); }, false, true, "",
       kTenChars, "own", "", "抱歉，您没有权限在该版块回帖", ""},
  };
  for (const Case& c : cases) {
    for (const std::string& tid : {kGbkTid, kUtf8Tid}) {
      SCOPED_TRACE(std::string(c.name) + " on " + tid);
      ForumServer f;
      ASSERT_TRUE(f.Start());
      f.SetAnswers(ForumServer::Answers::Stock);
      const std::string token = c.signedIn ? f.CreateSession("zoe") : "";
      if (c.acceptedBefore) {
        ASSERT_TRUE(HandledBy(FastReply(f, tid, "先发一条被接受的回复", token)).success);
      }
      c.set(f, tid);
      const size_t before = f.Posts().size();
      const std::string sentTid = c.tidPrefix + tid;
      // Built here and not by ReplyBody, which writes a formhash field in any case; two of the
      // rows need the field left out altogether.
      const std::string body = "message=" + Escape(InThreadCharset(c.message, tid)) + "&posttime=" + kPagePostTime +
                               "&subject=++" +
                               (c.hashField == "own" ? "&formhash=" + ForumServer::FormHashFor(token) : c.hashField);
      const std::string fid = ForumServer::FidFor(tid);
      const Answer a =
          Exchange(f.Port(), "POST /forum.php?mod=post&action=reply&fid=" + fid + "&tid=" + sentTid +
                                 "&extra=page%3D1&replysubmit=yes&infloat=yes&handlekey=fastpost&inajax=1 HTTP/1.1\r\n"
                                 "Host: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
                                 CookieLine(token) + c.headers + "Content-Length: " + std::to_string(body.size()) +
                                 "\r\n\r\n" + body);
      EXPECT_EQ(a.Status(), 200);
      // A thread number without digits is answered in GBK, as odd threads are.
      const bool gbk = tid == kGbkTid || !c.tidPrefix.empty();
      EXPECT_EQ(a.Header("Content-Type"), gbk ? "text/html; charset=gbk" : "text/html; charset=utf-8");
      const std::string content = AjaxContent(a);
      if (c.text.empty()) {
        // An ASSERT, as the check of the answer below makes sense only if the reply was really
        // stored.
        ASSERT_EQ(f.Posts().size(), before + 1);
        // The pid is not known in advance, so it is cut from the answer and put back into the
        // expected text. The comparison then demands the same number in the link, in its anchor
        // and in the extra fields. An empty pid would satisfy that too, hence the check after it.
        const std::string pid = Between(content, "&pid=", "&page=");
        EXPECT_EQ(content,
                  "<script type=\"text/javascript\" reload=\"1\">if(typeof succeedhandle_fastpost=='function') "
                  "{succeedhandle_fastpost('forum.php?mod=viewthread&tid=" +
                      tid + "&pid=" + pid + "&page=1&extra=page%3D1#pid" + pid + "', '" + kRepliedPhrase +
                      "[ 点击这里转入主题列表 ]', {'fid':'" + fid + "','tid':'" + tid + "','pid':'" + pid +
                      "','from':'','sechash':''});}</script>");
        EXPECT_FALSE(pid.empty());
      } else {
        EXPECT_EQ(content, StockError("fastpost", c.text, c.text, c.extra));
        EXPECT_EQ(f.Posts().size(), before);
      }
    }
  }
}

// A form hash that is there but is not the poster's own never reaches the
// reply: the System Error page answers, 503 on a UTF-8 thread, 200 on a GBK one.
TEST_F(StockForum, FormHashThatIsNotThePostersGetsTheSystemErrorPage) {
  // The same user signs in again after DropSessions, so the first two rows tell a hash tied to the
  // session from one tied to the name: the old hash must fail with the old cookie and with the new
  // one alike.
  const std::string earlier = forum.CreateSession("abe");
  const std::string earlierHash = ForumServer::FormHashFor(earlier);
  forum.DropSessions();
  const std::string token = forum.CreateSession("abe");
  const std::string other = forum.CreateSession("bea");
  struct Case {
    const char* name;
    std::string token;
    std::string formhash;
  };
  const Case cases[] = {
      {"an earlier session's hash, cookie and all", earlier, earlierHash},
      {"an earlier session's hash in a new session", token, earlierHash},
      {"a guest sending a member's hash", "", ForumServer::FormHashFor(token)},
      {"another member's hash", token, ForumServer::FormHashFor(other)},
      {"garbage", token, "zz%27zz"},
  };
  for (const Case& c : cases) {
    for (const std::string& tid : {kGbkTid, kUtf8Tid}) {
      SCOPED_TRACE(std::string(c.name) + " on " + tid);
      const bool gbk = tid == kGbkTid;
      const Answer a = Exchange(
          forum.Port(), Post(ReplyTarget(tid), ReplyBody(InThreadCharset(kTenChars, tid), c.formhash), c.token));
      EXPECT_EQ(a.Status(), gbk ? 200 : 503);
      // The header goes with the 503 and is absent from the 200 that a GBK thread gets.
      EXPECT_EQ(a.Header("Retry-After"), gbk ? "" : "3600");
      EXPECT_EQ(a.Header("Content-Type"), gbk ? "text/html; charset=gbk" : "text/html; charset=utf-8");
      EXPECT_TRUE(IsSystemError(a)) << Decoded(a);
    }
  }
  EXPECT_TRUE(forum.Posts().empty());
  // The guest's own hash from a guest is no session, answered as ever.
  EXPECT_EQ(
      AjaxContent(FastReply(forum, kUtf8Tid, kTenChars, "")),
      StockError("fastpost", "抱歉，您尚未登录，没有权限在该版块回帖", "抱歉，您尚未登录，没有权限在该版块回帖", ""));
  EXPECT_EQ(forum.Requests().size(), std::size(cases) * 2 + 1);  // every one recorded
}

// A reply's fid and tid are read by their leading digits, so that a board
// number cut as "2')" from the new-thread button still names board 2.
TEST_F(StockForum, ReplyQueryNumbersAreReadByTheirLeadingDigits) {
  const std::string token = forum.CreateSession("cal");
  struct Case {
    std::string fid;  // as sent
    std::string tid;  // as sent
    std::string readFid;
    std::string readTid;
  };
  // Reading stops at the first character that is not a digit and leading zeros fall away: "041" is
  // board 41, and "00", the thread number and "x" together name the plain thread number. The
  // answer must show the numbers as read, not as sent.
  const Case cases[] = {
      {"2')", kUtf8Tid, "2", kUtf8Tid},          {"2%27%29", kGbkTid, "2", kGbkTid},
      {"36abc", kUtf8Tid, "36", kUtf8Tid},       {"041", kUtf8Tid + "%27%29", "41", kUtf8Tid},
      {"2", "00" + kGbkTid + "x", "2", kGbkTid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fid + " / " + c.tid);
    // The charset has to come from the number the forum will read; the one sent may end in an
    // escape or a letter.
    const std::string body = ReplyBody(InThreadCharset(kTenChars, c.readTid), ForumServer::FormHashFor(token));
    const Answer a = Exchange(forum.Port(), Post("/forum.php?mod=post&action=reply&fid=" + c.fid + "&tid=" + c.tid +
                                                     "&extra=page%3D1&replysubmit=yes&handlekey=fastpost&inajax=1",
                                                 body, token));
    const std::string content = AjaxContent(a);
    EXPECT_TRUE(Contains(content, "succeedhandle_fastpost('forum.php?mod=viewthread&tid=" + c.readTid + "&pid="))
        << content;
    EXPECT_TRUE(Contains(content, "{'fid':'" + c.readFid + "','tid':'" + c.readTid + "'")) << content;
    ASSERT_FALSE(forum.Posts().empty());
    EXPECT_EQ(forum.Posts().back().tid, c.readTid);
    EXPECT_EQ(forum.Posts().back().messageUtf8, kTenChars);
  }
  EXPECT_EQ(forum.Posts().size(), std::size(cases));
}

// Quotes, angle brackets and round brackets in the query of a GET are refused before the route is
// reached, whether written raw or escaped and on whatever path. That is why the recommendation in
// the list must leave no trace, although the requests themselves are recorded.
TEST_F(StockForum, GetWhoseQueryHoldsAQuoteOrABracketGetsTheSystemErrorPage) {
  const std::string token = forum.CreateSession("dee");
  const std::string refused[] = {
      "/forum.php?mod=viewthread&tid=2295530'",
      "/forum.php?mod=viewthread&tid=2295530%27",
      "/forum.php?mod=viewthread&tid=2295529&x=%22",
      "/forum.php?x=<b",
      "/home.php?mod=task&item=%3cnew",
      "/home.php?mod=spacecp&ac=credit&showcredit=1&x=%3E",
      "/forum.php?mod=misc&action=recommend&do=add&tid=2295530&hash=(",
      "/zero?a=%29",
      "/redirect?to=/zero&x=\"",
  };
  for (const std::string& target : refused) {
    SCOPED_TRACE(target);
    const Answer a = Exchange(forum.Port(), Get(target, token));
    EXPECT_EQ(a.Status(), 503);
    EXPECT_EQ(a.Header("Retry-After"), "3600");
    // UTF-8 and 503 hold for the whole list, even for the target that names the odd thread, whose
    // own pages are GBK.
    EXPECT_EQ(a.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(IsSystemError(a)) << a.Body();
  }
  EXPECT_TRUE(forum.Recommendations().empty());
  EXPECT_EQ(forum.Requests().size(), std::size(refused));
  // The sign-in pages, other characters, a POST, and the plain forum pass.
  struct Pass {
    std::string request;
    int status;
  };
  // The rows mark where the rule ends. The sign-in page may carry such characters, and so may a
  // POST. "%25%32%37" decodes to the text %27 and is not decoded a second time, so it holds no
  // quote.
  const Pass passes[] = {
      {Get("/member.php?mod=logging&action=login&x=%27()"), 200},
      {Get("/zero?a=%25%32%37&b=;[]{}"), 200},
      {Get(ThreadTarget(kUtf8Tid) + "&x=%60"), 200},
      {Post("/redirect?to=/zero&x='()", ""), 302},
  };
  for (const Pass& p : passes) {
    const Answer a = Exchange(forum.Port(), p.request);
    EXPECT_EQ(a.Status(), p.status) << p.request;
    EXPECT_FALSE(IsSystemError(a)) << p.request;
  }
  forum.SetAnswers(ForumServer::Answers::Plain);
  EXPECT_EQ(Exchange(forum.Port(), Get("/zero?a=%29")).Status(), 200);
  // The plain forum lets the quote through to the thread page, which then answers 404 for a thread
  // number that is not digits.
  EXPECT_EQ(Exchange(forum.Port(), Get(refused[0], token)).Status(), 404);  // the thread number is not digits
}

TEST_F(StockForum, RecommendationCountsAndAnswersThroughItsHandler) {
  const std::string ann = forum.CreateSession("ann");
  const std::string ben = forum.CreateSession("ben");
  const std::string notSignedIn = "抱歉，您尚未登录，没有权限在该版块回帖";
  const std::string badHash = "抱歉，您的请求来路不正确或表单验证串不符，无法提交";
  // c is the thread's total with this vote included, and day is how many threads this user has
  // recommended today. ann's second vote, on another thread, is therefore (1, 2), and ben's first,
  // on a thread ann already chose, is (2, 1).
  const auto counted = [](int c, int day) {
    const std::string text = "评价指数 " + std::to_string(c) + " +1";
    return StockError(
        "recommend_add", text, text,
        "'recommendv':'+1','recommendc':'" + std::to_string(c) + "','daycount':'" + std::to_string(day) + "'");
  };
  const auto before = [](int c) {
    return StockError("recommend_add", "评价指数 " + std::to_string(c) + "<br />您已评价过本主题",
                      "评价指数 " + std::to_string(c) + " 您已评价过本主题", "");
  };
  struct Step {
    std::string tid;
    std::string token;
    std::string hash;
    std::string content;
  };
  // The steps build on each other, so their order matters. A repeated vote shows the total without
  // raising it. With another member's hash the answer is the form error and not the System Error
  // page that a reply would get, and ben's vote with his own hash still counts afterwards.
  const Step steps[] = {
      {kUtf8Tid, ann, ForumServer::FormHashFor(ann), counted(1, 1)},
      {kGbkTid, ann, ForumServer::FormHashFor(ann), counted(1, 2)},
      {kUtf8Tid, ben, ForumServer::FormHashFor(ben), counted(2, 1)},
      {kUtf8Tid, ann, ForumServer::FormHashFor(ann), before(2)},
      {kGbkTid, ann, ForumServer::FormHashFor(ann), before(1)},
      {kUtf8Tid, "", ForumServer::FormHashFor(""), StockError("recommend_add", notSignedIn, notSignedIn, "")},
      {kGbkTid, ben, ForumServer::FormHashFor(ann), StockError("recommend_add", badHash, badHash, "")},
      {kGbkTid, ben, ForumServer::FormHashFor(ben), counted(2, 2)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.content);
    const Answer a = Exchange(forum.Port(), Get(RecommendTarget(s.tid, s.hash), s.token));
    EXPECT_EQ(a.Header("Content-Type"), s.tid == kGbkTid ? "text/html; charset=gbk" : "text/html; charset=utf-8");
    EXPECT_EQ(AjaxContent(a), s.content);
    EXPECT_FALSE(Contains(Decoded(a), "成功"));
  }
  using Pair = std::pair<std::string, std::string>;
  // Four votes counted out of seven requests, listed in the order they were made.
  EXPECT_EQ(forum.Recommendations(),
            (std::vector<Pair>{{"ann", kUtf8Tid}, {"ann", kGbkTid}, {"ben", kUtf8Tid}, {"ben", kGbkTid}}));
}

TEST_F(StockForum, TasksAreListedAndAnsweredOnMessagePages) {
  const std::string token = forum.CreateSession("eve");
  // The number set here moves both tasks: the sign-in task becomes 7 and the reply reward the next
  // number, 8. The usual number 5 must then be unknown to the list and to the apply step.
  forum.SetSignInTask(7);
  forum.SetDrawNeedsPosts(1);
  const std::string list = Decoded(Exchange(forum.Port(), Get("/home.php?mod=task&item=new", token)));
  for (const auto& [id, name] :
       std::vector<std::pair<std::string, std::string>>{{"7", "每日签到"}, {"8", "回帖奖励"}}) {
    EXPECT_TRUE(Contains(list, "<tr><td><h3><a href=\"home.php?mod=task&amp;do=view&amp;id=" + id + "\">" + name +
                                   "</a></h3></td><td><a href=\"home.php?mod=task&amp;do=apply&amp;id=" + id +
                                   "\">立即申请</a></td></tr>"))
        << list;
  }
  EXPECT_FALSE(Contains(list, "id=5\""));
  EXPECT_TRUE(Contains(list, "title=\"访问我的空间\">eve</a></strong>"));

  const std::string missing = "抱歉，该任务不存在或已被删除";
  const std::string drawn = "恭喜您，任务已成功完成，获得奖励 金钱 10";
  struct Step {
    std::string target;  // after /home.php?mod=task&
    std::string text;
    bool success;
    bool replyFirst;
  };
  // A run through both tasks in order. Drawing needs an application first and then one reply. The
  // reply is sent just before the second draw of task 7, and it also meets the need of task 8,
  // which was applied for before it.
  const Step steps[] = {
      {"do=apply&id=5", missing, false, false},
      {"do=draw&id=9", missing, false, false},
      {"do=draw&id=7", "抱歉，您还没有申请此任务", false, false},
      {"do=apply&id=7", "任务申请成功", true, false},
      {"do=apply&id=7", "抱歉，本期您已申请过此任务，请下期再来", false, false},
      {"do=draw&id=7", "抱歉，您还没有达到任务要求，请继续努力（已回复 0 / 1 帖）", false, false},
      {"do=apply&id=8", "任务申请成功", true, false},
      {"do=draw&id=7", drawn, true, true},
      {"do=draw&id=7", "抱歉，本期您已领取过此任务的奖励", false, false},
      {"do=draw&id=8", drawn, true, false},
  };
  // Refusals and successes alike come as 200 on a message page; the class in MessageBox tells them
  // apart.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.target);
    if (s.replyFirst) {
      ASSERT_TRUE(HandledBy(FastReply(forum, kUtf8Tid, kTenChars, token)).success);
    }
    const Answer a = Exchange(forum.Port(), Get("/home.php?mod=task&" + s.target, token));
    EXPECT_EQ(a.Status(), 200);
    EXPECT_TRUE(Contains(a.Body(), kStockStyleWidth));
    EXPECT_TRUE(Contains(a.Body(), MessageBox(s.text, s.success))) << a.Body();
  }
  // One reply and both rewards: 1234 + 2 + 2 * 10.
  EXPECT_EQ(Between(Exchange(forum.Port(), Get("/home.php?mod=spacecp&ac=credit&showcredit=1", token)).Body(),
                    "金钱: </em>", "  &nbsp; </li>"),
            "1256");

  for (const char* target : {"/home.php?mod=task&item=new", "/home.php?mod=task&do=apply&id=7"}) {
    const std::string page = Exchange(forum.Port(), Get(target)).Body();
    EXPECT_TRUE(Contains(page, MessageBox("您需要先登录才能继续本操作", false))) << target;
    EXPECT_TRUE(Contains(page, kSignInForm)) << target;
  }
}

TEST_F(PracticeForum, SignInTaskNumberIsASwitch) {
  const std::string token = forum.CreateSession("fred");
  forum.SetSignInTask(12);
  struct Step {
    std::string target;
    std::string text;
  };
  // The plain forum has just the one task, so after the change neither the usual 5 nor the number
  // after 12 exists, and the list must link to 12.
  const Step steps[] = {
      {"do=apply&id=5", "该任务不存在或已下线"},
      {"do=apply&id=13", "该任务不存在或已下线"},  // the reply reward is the stock forum's
      {"do=apply&id=12", "任务申请成功"},
      {"item=new", "home.php?mod=task&amp;do=draw&amp;id=12"},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(Contains(Exchange(forum.Port(), Get("/home.php?mod=task&" + s.target, token)).Body(), s.text))
        << s.target;
  }
}

// The group comes from the points: 567 lies between 500 and 1000, which is the fourth row of the
// table. The stock page names that group and, unlike the plain one, does not say how many points
// the next level needs.
TEST_F(StockForum, CreditAndUserGroupPagesShowTheMemberGroup) {
  const std::string token = forum.CreateSession("gil");
  const std::string credit = "/home.php?mod=spacecp&ac=credit&showcredit=1";
  const std::string groups = "/home.php?mod=spacecp&ac=usergroup";
  const std::string page = Exchange(forum.Port(), Get(credit, token)).Body();
  EXPECT_TRUE(Contains(page, kStockStyleWidth));
  EXPECT_TRUE(
      Contains(page,
               "<ul class=\"creditl mtm bbda cl\"><li class=\"xi1 cl\"><em> 金钱: </em>1234  &nbsp; </li><li><em> "
               "威望: </em>0  &nbsp; </li><li class=\"cl\"><em>积分: </em>567 <span class=\"xg1\">( "
               "总积分=发帖数+金钱 )</span></li></ul>"))
      << page;
  EXPECT_FALSE(Contains(page, "还需"));
  EXPECT_EQ(Between(page, "访问我的空间\">", "</a></strong>"), "gil");
  // The cut starts right after the id, so the comparison covers the rest of the tag as well as the
  // text of the link.
  EXPECT_EQ(Between(page, "id=\"g_upmine\"", "</a>"),
            " class=\"xi2\" onmouseover=\"delayShow(this, showUpgradeinfo)\">用户组: 高级会员");

  const std::string table = Exchange(forum.Port(), Get(groups, token)).Body();
  EXPECT_TRUE(Contains(table,
                       "<p>我的用户组: 高级会员</p>\n<table class=\"tdat\">\n"
                       "<tr><th>用户组</th><th>积分下限</th><th>积分上限</th></tr>\n"
                       "<tr><th>新手上路</th><td>0</td><td>50</td></tr>\n"
                       "<tr><th>注册会员</th><td>50</td><td>200</td></tr>\n"
                       "<tr><th>中级会员</th><td>200</td><td>500</td></tr>\n"
                       "<tr><th>高级会员</th><td>500</td><td>1000</td></tr>\n"
                       "<tr><th>金牌会员</th><td>1000</td><td>3000</td></tr>\n"
                       "<tr><th>论坛元老</th><td>3000</td><td>-</td></tr>\n</table>"))
      << table;
  EXPECT_TRUE(Contains(table, "title=\"访问我的空间\">gil</a></strong>"));

  for (const std::string& target : {credit, groups}) {
    const std::string guest = Exchange(forum.Port(), Get(target)).Body();
    EXPECT_TRUE(Contains(guest, MessageBox("您需要先登录才能继续本操作", false))) << target;
    EXPECT_FALSE(Contains(guest, "金钱: </em>")) << target;
    EXPECT_FALSE(Contains(guest, "我的用户组")) << target;
  }
  // The plain forum answers the group table as well.
  forum.SetAnswers(ForumServer::Answers::Plain);
  const std::string plain = Exchange(forum.Port(), Get(groups, token)).Body();
  EXPECT_TRUE(Contains(plain, "<p>我的用户组: 高级会员</p>"));
  EXPECT_TRUE(Contains(plain, "<tr><th>论坛元老</th><td>3000</td><td>-</td></tr>"));
}

// A group begins at its lower bound and ends just before the next one: 49 is still in the first
// group and 50 in the second. The last group has no upper end. This calls the function directly
// and needs no forum.
TEST(MemberGroups, PointsFallInTheGroupWhoseRangeHoldsThem) {
  struct Case {
    long points;
    std::string group;
  };
  const Case cases[] = {{0, "新手上路"},    {49, "新手上路"},   {50, "注册会员"},   {199, "注册会员"},
                        {200, "中级会员"},  {499, "中级会员"},  {500, "高级会员"},  {999, "高级会员"},
                        {1000, "金牌会员"}, {2999, "金牌会员"}, {3000, "论坛元老"}, {1000000, "论坛元老"}};
  for (const Case& c : cases) EXPECT_EQ(vantrel::practice::pages::GroupOf(c.points), c.group) << c.points;
}

TEST_F(StockForum, IndexHasTheHeaderAndItsSignInFormSignsIn) {
  const std::string guest = Decoded(Exchange(forum.Port(), Get("/forum.php")));
  EXPECT_TRUE(Contains(guest, kStockStyleWidth));
  EXPECT_TRUE(Contains(guest, kSignInForm));
  // The first form on the page must be the sign-in form, and the next line shows that no other
  // follows it.
  EXPECT_EQ(guest.find("<form"), guest.find(kSignInForm));  // the only form
  EXPECT_EQ(guest.find("<form", guest.find(kSignInForm) + 1), std::string::npos);
  EXPECT_FALSE(Contains(guest, "formhash="));

  // The header's form posts what the sign-in page's form posts.
  const Answer in =
      Exchange(forum.Port(), Post("/member.php?mod=logging&action=login&loginsubmit=yes&infloat=yes&lssubmit=yes",
                                  "formhash=" + ForumServer::FormHashFor("") + "&username=hope&password=" + kPassword +
                                      "&cookietime=2592000"));
  EXPECT_EQ(in.Status(), 302);
  const std::string cookie = in.Header("Set-Cookie");
  // The token is not known beforehand. It is cut from the cookie and used to rebuild the whole
  // expected line, which pins the attributes and their order.
  const std::string token = Between(cookie, "vt_auth=", ";");
  EXPECT_EQ(cookie, "vt_auth=" + token + "; Max-Age=2592000; path=/; HttpOnly");
  const std::string member = Decoded(Exchange(forum.Port(), Get("/forum.php", token)));
  EXPECT_TRUE(Contains(member, "title=\"访问我的空间\">hope</a></strong>"));
  EXPECT_EQ(Between(member, "formhash=", "\""), ForumServer::FormHashFor(token));
  EXPECT_FALSE(Contains(member, "id=\"lsform\""));
}

// A gone thread hides its page and markers from members and guests alike, while a missing right to
// reply shows only when the reply is sent: the page and its form look as usual.
TEST_F(PracticeForum, GoneThreadsAnswer404WhileThreadsWithoutRightShowTheirForm) {
  const std::string token = forum.CreateSession("wendy");
  forum.SetGoneThreads({kGbkTid, kUtf8Tid});
  forum.SetNoReplyThreads({"2295531", "2295532"});
  for (const std::string& tid : {kGbkTid, kUtf8Tid}) {
    SCOPED_TRACE(tid);
    for (const std::string& viewer : {token, std::string()}) {
      const Answer a = Exchange(forum.Port(), Get(ThreadTarget(tid), viewer));
      EXPECT_EQ(a.Status(), 404);
      EXPECT_TRUE(Contains(Decoded(a), kGonePhrase)) << Decoded(a);
      for (const char* marker : {"tid = parseInt('", "posttime\" value=\"", "formhash=", "&fid=", "fastpostform"}) {
        EXPECT_FALSE(Contains(a.Body(), marker)) << marker;
      }
    }
  }
  for (const std::string tid : {"2295531", "2295532"}) {
    const Answer a = Exchange(forum.Port(), Get(ThreadTarget(tid), token));
    EXPECT_EQ(a.Status(), 200) << tid;
    EXPECT_EQ(Between(a.Body(), "tid = parseInt('", "');</script>"), tid);
    EXPECT_TRUE(Contains(a.Body(), "id=\"fastpostform\"")) << tid;
  }
  forum.SetGoneThreads({});
  EXPECT_EQ(Exchange(forum.Port(), Get(ThreadTarget(kGbkTid), token)).Status(), 200);
}

// An accepted reply adds 2 to the money and 1 to the points, so 1234 becomes 1236 and 567 becomes
// 568, and the points still missing for the next level drop from 56 to 55.
TEST_F(PracticeForum, CreditPageShowsTheUsersValuesAndFollowsReplies) {
  const std::string token = forum.CreateSession("erin");
  const auto panel = [&] { return Exchange(forum.Port(), Get("/home.php?mod=spacecp&ac=credit&showcredit=1", token)); };
  Answer a = panel();
  EXPECT_EQ(a.Header("Content-Type"), "text/html; charset=utf-8");
  std::string page = a.Body();
  EXPECT_EQ(Between(page, "访问我的空间\">", "</a></strong>"), "erin");
  EXPECT_EQ(Between(page, "金钱: </em>", "  &nbsp; </li>"), "1234");
  EXPECT_EQ(Between(page, "积分: </em>", " <span class="), "567");
  EXPECT_EQ(Between(page, "一级还需 ", " 积分"), "56");
  EXPECT_EQ(Between(page, "showUpgradeinfo)\">", "</a>"), "Lv.3");

  ASSERT_TRUE(Contains(Reply(kUtf8Tid, "一条被接受的回复", token).Body(), "回复发布成功"));
  page = panel().Body();
  EXPECT_EQ(Between(page, "金钱: </em>", "  &nbsp; </li>"), "1236");
  EXPECT_EQ(Between(page, "积分: </em>", " <span class="), "568");
  EXPECT_EQ(Between(page, "一级还需 ", " 积分"), "55");

  const std::string guest = Exchange(forum.Port(), Get("/home.php?mod=spacecp&ac=credit&showcredit=1")).Body();
  for (const char* marker : {"访问我的空间\">", "金钱: </em>", "积分: </em>", "一级还需 ", "showUpgradeinfo)\">"}) {
    EXPECT_FALSE(Contains(guest, marker)) << marker;
  }
}

// One vote for each pair of user and thread. In the plain forum a hash from another member is
// answered like a missing session. Refused and repeated votes stay out of the list, so three
// remain.
TEST_F(PracticeForum, RecommendationCountsOncePerUserAndThread) {
  const std::string ann = forum.CreateSession("ann");
  const std::string ben = forum.CreateSession("ben");
  const auto recommend = [&](const std::string& tid, const std::string& token, const std::string& hash) {
    return Exchange(forum.Port(), Get(RecommendTarget(tid, hash), token)).Body();
  };
  EXPECT_TRUE(Contains(recommend(kGbkTid, ann, ForumServer::FormHashFor(ann)), kGbkRecommended));
  EXPECT_TRUE(Contains(recommend(kUtf8Tid, ann, ForumServer::FormHashFor(ann)), "您已成功支持该主题"));
  EXPECT_TRUE(Contains(recommend(kUtf8Tid, ann, ForumServer::FormHashFor(ann)), "您已评价过本主题"));
  EXPECT_TRUE(Contains(recommend(kUtf8Tid, ben, ForumServer::FormHashFor(ann)), "您尚未登录或完善用户资料"));
  EXPECT_TRUE(Contains(recommend(kUtf8Tid, "", ForumServer::FormHashFor("")), "您尚未登录或完善用户资料"));
  EXPECT_TRUE(Contains(recommend(kUtf8Tid, ben, ForumServer::FormHashFor(ben)), "您已成功支持该主题"));
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(forum.Recommendations(), (std::vector<Pair>{{"ann", kGbkTid}, {"ann", kUtf8Tid}, {"ben", kUtf8Tid}}));
}

// The task goes through apply, two replies and draw, and each step is also tried too early or
// twice. The checks look for the success text alone, so this test does not depend on how a refusal
// is worded.
TEST_F(PracticeForum, SignInTaskAppliesOnceAndDrawsAfterEnoughReplies) {
  const std::string token = forum.CreateSession("fay");
  forum.SetDrawNeedsPosts(2);
  const auto task = [&](const char* step, const std::string& who) {
    return Exchange(forum.Port(), Get(std::string("/home.php?mod=task&do=") + step + "&id=5", who)).Body();
  };
  const std::string applied = "任务申请成功";
  const std::string drawn = "任务已成功完成";
  EXPECT_FALSE(Contains(task("apply", ""), applied));
  EXPECT_FALSE(Contains(task("draw", token), drawn));  // not applied yet
  EXPECT_TRUE(Contains(task("apply", token), applied));
  EXPECT_FALSE(Contains(task("apply", token), applied));  // once a day
  ASSERT_TRUE(Contains(Reply(kUtf8Tid, "第一条任务回复内容", token).Body(), "回复发布成功"));
  EXPECT_FALSE(Contains(task("draw", token), drawn));  // one reply of two
  ASSERT_TRUE(Contains(Reply(kUtf8Tid, "第二条任务回复内容", token).Body(), "回复发布成功"));
  EXPECT_TRUE(Contains(task("draw", token), drawn));
  EXPECT_FALSE(Contains(task("draw", token), drawn));  // drawn already
}

TEST_F(PracticeForum, BrowserSignInSetsASessionCookieAndLogoutEndsIt) {
  const std::string form = Exchange(forum.Port(), Get("/member.php?mod=logging&action=login")).Body();
  EXPECT_TRUE(Contains(form, "action=\"member.php?mod=logging&amp;action=login&amp;loginsubmit=yes\""));
  EXPECT_TRUE(Contains(form, "name=\"username\""));
  EXPECT_TRUE(Contains(form, "name=\"password\""));

  // Both bodies must be refused: a wrong password, and the right password with an empty name. A
  // refusal shows as status 200 without a cookie, while a sign-in is a 302.
  const std::string target = "/member.php?mod=logging&action=login&loginsubmit=yes";
  for (const std::string& body :
       {std::string("username=gus&password=wrong"), "username=&password=" + std::string(kPassword)}) {
    const Answer refused = Exchange(forum.Port(), Post(target, body));
    EXPECT_EQ(refused.Status(), 200) << body;
    EXPECT_EQ(refused.Header("Set-Cookie"), "") << body;
  }
  // The name decodes to a Chinese character, a blank and "gus": the + of a form body stands for a
  // blank. The pages below must show it in that form.
  const Answer ok = Exchange(
      forum.Port(), Post(target, "username=%E5%B0%8F+gus&password=" + std::string(kPassword) + "&loginsubmit=true"));
  EXPECT_EQ(ok.Status(), 302);
  EXPECT_EQ(ok.Header("Location"), "/forum.php");
  const std::string cookie = ok.Header("Set-Cookie");
  ASSERT_EQ(cookie.rfind("vt_auth=", 0), 0u) << cookie;
  const std::string token = Between(cookie, "vt_auth=", ";");
  EXPECT_EQ(cookie, "vt_auth=" + token + "; path=/; HttpOnly");
  // "自动登录" gives the cookie a lifetime; anything but digits is ignored.
  EXPECT_TRUE(Contains(form, "name=\"cookietime\""));
  // The second lifetime decodes to text with a semicolon in it. Copied into the header it would
  // add an attribute to the cookie, so the line must look as if no lifetime had been sent.
  for (const auto& [lifetime, expected] : std::vector<std::pair<std::string, std::string>>{
           {"2592000", "; Max-Age=2592000; path=/; HttpOnly"}, {"1%3B+domain%3Devil", "; path=/; HttpOnly"}}) {
    const std::string kept = Exchange(forum.Port(), Post(target, "username=kay&password=" + std::string(kPassword) +
                                                                     "&cookietime=" + lifetime))
                                 .Header("Set-Cookie");
    EXPECT_EQ(kept, "vt_auth=" + Between(kept, "vt_auth=", ";") + expected) << lifetime;
  }

  const std::string credit = "/home.php?mod=spacecp&ac=credit&showcredit=1";
  EXPECT_EQ(Between(Exchange(forum.Port(), Get(credit, token)).Body(), "访问我的空间\">", "</a></strong>"), "小 gus");
  EXPECT_TRUE(
      Contains(Exchange(forum.Port(), Get("/forum.php", token)).Body(), "signed in as <strong>小 gus</strong>"));

  // Logging out needs the session's form hash.
  Exchange(forum.Port(), Get("/member.php?mod=logging&action=logout&formhash=00000000", token));
  EXPECT_TRUE(Contains(Exchange(forum.Port(), Get(credit, token)).Body(), "访问我的空间"));
  const Answer out = Exchange(
      forum.Port(), Get("/member.php?mod=logging&action=logout&formhash=" + ForumServer::FormHashFor(token), token));
  EXPECT_EQ(out.Status(), 302);
  EXPECT_FALSE(Contains(Exchange(forum.Port(), Get(credit, token)).Body(), "访问我的空间"));

  const std::string other = forum.CreateSession("hal");
  forum.DropSessions();
  EXPECT_TRUE(Contains(Reply(kUtf8Tid, "掉线以后的回复内容", other).Body(), "您尚未登录或完善用户资料"));
}

TEST_F(PracticeForum, FaultsHitEveryRouteButSignInAndIndex) {
  const std::string token = forum.CreateSession("ivy");
  // The delay of 300 ms lies well inside the 700 ms the client waits, so the slow answer arrives
  // while the hung one runs into the client's timeout.
  forum.SetSlowDelayMs(300);
  struct Case {
    Fault fault;
    const char* name;
  };
  for (const Case& c : {Case{Fault::Slow, "slow"}, Case{Fault::Hang, "hang"}, Case{Fault::Reset, "reset"},
                        Case{Fault::ServerError, "5xx"}}) {
    SCOPED_TRACE(c.name);
    forum.SetFault(c.fault);
    forum.ClearRequests();
    // A fault applies to the forum and the maker's site alike.
    for (const uint16_t port : {forum.Port(), MakerPort()}) {
      const std::string request =
          port == forum.Port()
              ? Post(ReplyTarget(kUtf8Tid), ReplyBody("故障时发的回复内容", ForumServer::FormHashFor(token)), token)
              : Get("/Bypass/BYP2-3.html");
      const auto start = Clock::now();
      const Answer a = Exchange(port, request, 700);
      const auto took = Clock::now() - start;
      switch (c.fault) {
        case Fault::Slow:
          EXPECT_EQ(a.Status(), 200);
          EXPECT_GE(took, std::chrono::milliseconds(300));
          break;
        case Fault::Hang:
          EXPECT_TRUE(a.timedOut);
          EXPECT_TRUE(a.raw.empty());
          break;
        case Fault::Reset:
          EXPECT_TRUE(a.reset);
          EXPECT_TRUE(a.raw.empty());
          break;
        case Fault::ServerError:
          EXPECT_EQ(a.Status(), 503);
          break;
        case Fault::None:
          break;
      }
    }
    // The sign-in page and the index answer normally under each fault, and faster than the slow
    // delay, so a browser can still sign in meanwhile.
    for (const char* target : {"/member.php?mod=logging&action=login", "/forum.php"}) {
      const auto start = Clock::now();
      EXPECT_EQ(Exchange(forum.Port(), Get(target), 1000).Status(), 200) << target;
      EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300)) << target;
    }
    // Two requests that met the fault, one on each site, and the two exempt pages; both sites
    // write to the same record.
    EXPECT_EQ(forum.Requests().size(), 4u);  // faulted requests are recorded too
  }
  // Only the slow forum took the reply, once its delay was over.
  EXPECT_EQ(forum.Posts().size(), 1u);
}

TEST_F(PracticeForum, StopEndsHungAndIdleConnectionsPromptly) {
  forum.SetFault(Fault::Hang);
  std::vector<int> clients;
  // Three connections hang inside the fault, one is stuck in the middle of its head and one has
  // sent nothing, so Stop has to end waits of three different kinds.
  for (int i = 0; i < 3; ++i) {
    clients.push_back(Connect(forum.Port()));
    SendAll(clients.back(), Get(ThreadTarget(std::to_string(i + 1))));
  }
  clients.push_back(Connect(forum.Port()));
  SendAll(clients.back(), "GET /forum.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");  // head never finished
  clients.push_back(Connect(forum.Port()));                                   // says nothing at all
  for (int i = 0; i < 200 && forum.Requests().size() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Only requests read whole are recorded, so 3 means that the hung ones have arrived and the
  // unfinished head was not counted. Stopping earlier might find them not yet hanging.
  ASSERT_EQ(forum.Requests().size(), 3u);

  const auto start = Clock::now();
  forum.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  for (const int fd : clients) {
    const Answer a = ReadAll(fd, 1000);
    // Without a timeout the connection was really ended, and the empty raw shows that nobody got a
    // partial answer on the way.
    EXPECT_FALSE(a.timedOut);
    EXPECT_TRUE(a.raw.empty());
    close(fd);
  }
  EXPECT_EQ(Connect(forum.Port()), -1);
}

TEST_F(PracticeForum, MakerSiteNamesThePublishedVersion) {
  // The version with a leading blank must appear exactly as set, so the page does not trim it. An
  // empty version removes the whole marker and does not leave one with nothing after it.
  for (const std::string version : {"1.0", " 1.0", "1.0.1"}) {
    forum.SetPublishedVersion(version);
    const Answer a = Exchange(MakerPort(), Get("/Bypass/BYP2-3.html"));
    EXPECT_EQ(a.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(Between(a.Body(), "官方版本：", "</li>"), version);
  }
  forum.SetPublishedVersion("");
  EXPECT_FALSE(Contains(Exchange(MakerPort(), Get("/Bypass/BYP2-3.html")).Body(), "官方版本："));
  EXPECT_EQ(Exchange(MakerPort(), Get("/")).Status(), 200);
  EXPECT_EQ(Exchange(MakerPort(), Get("/forum.php")).Status(), 404);  // the maker's site is not the forum
  EXPECT_EQ(forum.Requests().back().Target(), "/forum.php");
}

TEST_F(PracticeForum, HelperRoutesForTheHttpClient) {
  const Answer moved = Exchange(forum.Port(), Post("/redirect?to=%2Fstatus%2F404%3Fa%3D1", ""));
  EXPECT_EQ(moved.Status(), 302);
  EXPECT_EQ(moved.Header("Location"), "/status/404?a=1");
  const Answer missing = Exchange(forum.Port(), Get("/status/404"));
  EXPECT_EQ(missing.Status(), 404);
  EXPECT_EQ(missing.Body(), "not found page");
  const Answer zero = Exchange(forum.Port(), Get("/zero"));
  // The length is given because the body has a zero byte in the middle; built from the literal
  // alone the string would end at "abc". The route checks that a client does not stop there
  // either.
  EXPECT_EQ(zero.Body(), std::string("abc\0def", 7));
  EXPECT_EQ(zero.Header("Content-Length"), "7");
}

TEST_F(PracticeForum, ConnectionsPastTheCapGet503AndAreClosed) {
  forum.SetMaxConnections(2);
  // They say nothing, so they stay open. The forum's acceptor takes them
  // before the forum's third connection; by the time that one is answered,
  // the maker site sees them too.
  std::vector<int> holders = {Connect(forum.Port()), Connect(forum.Port())};
  for (const uint16_t port : {forum.Port(), MakerPort()}) {
    const Answer refused = Exchange(port, Get("/zero"), 3000);
    EXPECT_EQ(refused.Status(), 503) << port;
    EXPECT_TRUE(Contains(refused.Body(), "busy")) << port;
    // The refusal has to be a proper answer followed by a close: the client gets the whole page
    // and sees neither a timeout nor a reset.
    EXPECT_FALSE(refused.timedOut) << port;
    EXPECT_FALSE(refused.reset) << port;
  }
  EXPECT_TRUE(forum.Requests().empty());  // a refused request is not read

  // A holder leaving frees its place.
  close(holders.back());
  // Taken off the list so that the loop at the end does not close the same descriptor a second
  // time.
  holders.pop_back();
  EXPECT_EQ(StatusOnceServed(Get("/zero")), 200);
  for (const int fd : holders) close(fd);
}

// An HTTP/1.1 client's connection stays open for its next requests, each
// recorded with the connection's number, and sent together they are answered
// in order; HTTP/1.0 and "Connection: close" end it after the answer, and a
// fault ends it too.
TEST_F(PracticeForum, KeptConnectionServesTheClientsNextRequests) {
  // The fixture turned this off for the other tests; here it is what is being tested.
  forum.SetKeepAlive(true);
  const int fd = Connect(forum.Port());
  ASSERT_GE(fd, 0);
  SendAll(fd, Get("/zero"));
  const Answer first = ReadAll(fd, 3000);
  EXPECT_EQ(first.Status(), 200);
  // A kept connection is recognised by the missing Connection header. ReadAll relies on the same
  // thing and returns once the body is whole instead of waiting for a close.
  EXPECT_EQ(first.Header("Connection"), "");
  SendAll(fd, Get("/forum.php") + Get("/zero"));  // two at once
  const Answer second = ReadAll(fd, 3000);
  EXPECT_EQ(second.Status(), 200);
  const Answer third = ReadAll(fd, 3000);
  EXPECT_EQ(third.Status(), 200);
  EXPECT_EQ(third.Body(), std::string("abc\0def", 7));
  SendAll(fd, "GET /zero HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const Answer last = ReadAll(fd, 3000);  // says close: read to the close
  EXPECT_FALSE(last.timedOut);
  EXPECT_EQ(last.Header("Connection"), "close");
  close(fd);
  const std::vector<RecordedRequest> requests = forum.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // The same connection number on the four requests proves that the forum did not quietly take a
  // new connection for one of them.
  for (const RecordedRequest& r : requests) EXPECT_EQ(r.connection, requests.front().connection) << r.requestLine;
  EXPECT_EQ(requests[1].Target(), "/forum.php");

  // HTTP/1.0, and a faulty forum: the answer says close, and the connection ends.
  const Answer old = Exchange(forum.Port(), "GET /zero HTTP/1.0\r\n\r\n", 3000);
  EXPECT_FALSE(old.timedOut);
  EXPECT_EQ(old.Header("Connection"), "close");
  forum.SetFault(Fault::ServerError);
  const Answer faulty = Exchange(forum.Port(), Get(ThreadTarget("1")), 3000);
  EXPECT_FALSE(faulty.timedOut);
  EXPECT_EQ(faulty.Status(), 503);
  // Later connections get higher numbers, so the requests above and this one can be told apart in
  // the record.
  EXPECT_GT(forum.Requests().back().connection, requests.front().connection);
}

// A kept connection waiting for its client's next request holds no place
// under the cap, and ends when Stop comes.
TEST_F(PracticeForum, KeptConnectionsWaitingHoldNoPlace) {
  forum.SetKeepAlive(true);
  // With a cap of 1 the second request can be served only if the waiting connection does not
  // count. It is sent with a close so that its own connection does not linger.
  forum.SetMaxConnections(1);
  const int kept = Connect(forum.Port());
  SendAll(kept, Get("/zero"));
  ASSERT_EQ(ReadAll(kept, 3000).Status(), 200);
  EXPECT_EQ(StatusOnceServed("GET /zero HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"), 200);
  const auto start = Clock::now();
  forum.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  const Answer after = ReadAll(kept, 1000);
  // Reading to the end without a timeout shows that Stop closed the kept connection, although its
  // client was neither sending nor reading.
  EXPECT_FALSE(after.timedOut);
  close(kept);
}

TEST_F(PracticeForum, ClientTooSlowWithItsRequestIsDropped) {
  forum.SetRequestDeadlineMs(300);
  // The padding makes both parts long enough to overrun the deadline: 60 bytes at 25 ms each take
  // 1.5 seconds, against 300 ms allowed. A limit on idle time alone would never trip, since each
  // byte comes in good time.
  const std::string body = "username=slow&password=" + std::string(kPassword) + "&pad=" + std::string(60, 'p');
  const std::string head =
      "POST /member.php?mod=logging&action=login&loginsubmit=yes HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "X-Pad: " +
      std::string(60, 'h') + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  struct Case {
    const char* name;
    size_t atOnce;  // bytes sent at once; the rest one every 25 ms, each resetting the idle limit
  };
  // The first row lets the head trickle in from its first byte; the second sends the head at once
  // and lets the body trickle, so the deadline has to cover both parts.
  for (const Case& c : {Case{"head", 0}, Case{"body", head.size()}}) {
    SCOPED_TRACE(c.name);
    forum.ClearRequests();
    const std::string request = head + body;
    const int fd = Connect(forum.Port());
    SendAll(fd, request.substr(0, c.atOnce));
    bool dropped = false;
    std::string answer;
    for (size_t i = c.atOnce; i < request.size() && !dropped; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      // The first send after the forum has closed may still succeed, so a failure here is not
      // enough to notice it. The poll below looks for the close as well, without waiting.
      if (send(fd, request.data() + i, 1, MSG_NOSIGNAL) != 1) dropped = true;
      pollfd p{fd, POLLIN, 0};
      if (!dropped && poll(&p, 1, 0) > 0) {
        char buf[512];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) answer.append(buf, static_cast<size_t>(n));
        dropped = n <= 0;
      }
    }
    close(fd);
    EXPECT_TRUE(dropped);
    // The drop comes without an answer, and the unfinished request is not recorded.
    EXPECT_EQ(answer, "");
    EXPECT_TRUE(forum.Requests().empty());
  }
  // A request sent in pieces within the deadline is served, and so is a slow
  // answer: the deadline covers the request only.
  const int fd = Connect(forum.Port());
  // The head is between 160 and 200 bytes, so it goes out in five pieces and about 100 ms, well
  // within the 300 ms.
  for (size_t at = 0; at < head.size(); at += 40) {
    SendAll(fd, head.substr(at, 40));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  SendAll(fd, body);
  EXPECT_EQ(ReadAll(fd, 3000).Status(), 302);
  close(fd);
  // Twice the deadline, so the answer could not arrive if the deadline also covered the time spent
  // answering.
  forum.SetSlowDelayMs(600);
  forum.SetFault(Fault::Slow);
  EXPECT_EQ(Exchange(forum.Port(), Get("/zero"), 3000).Status(), 200);
}

TEST_F(PracticeForum, RedirectAnswersWithTheAskedCodeLocationAndCookie) {
  const std::string port = std::to_string(MakerPort());
  struct Case {
    std::string target;
    std::string statusLine;  // "" = 400 without Location or Set-Cookie
    std::string location;
    std::string cookie;
  };
  // The table gives both sides of each rule. The target is decoded once and defaults to "/", the
  // code to 302. The cookie is split at its first =, so "a=b=c" is the cookie a with the value
  // b=c; an empty value is allowed, while a missing = or an empty name is refused. Codes outside
  // the redirects tried here, and text, give 400.
  const Case cases[] = {
      {"/redirect?to=%2Fstatus%2F404%3Fa%3D1", "HTTP/1.1 302 Found", "/status/404?a=1", ""},
      {"/redirect", "HTTP/1.1 302 Found", "/", ""},
      {"/redirect?to=http%3A%2F%2Flocalhost%3A" + port + "%2Fzero&code=301", "HTTP/1.1 301 Moved Permanently",
       "http://localhost:" + port + "/zero", ""},
      {"/redirect?to=http://localhost:" + port + "/&code=303&cookie=sid%3Dabc", "HTTP/1.1 303 See Other",
       "http://localhost:" + port + "/", "sid=abc; path=/"},
      {"/redirect?cookie=a=b=c&to=/zero&code=307", "HTTP/1.1 307 Temporary Redirect", "/zero", "a=b=c; path=/"},
      {"/redirect?to=/zero&code=308&cookie=empty=", "HTTP/1.1 308 Permanent Redirect", "/zero", "empty=; path=/"},
      {"/redirect?to=/zero&code=200", "", "", ""},
      {"/redirect?to=/zero&code=300", "", "", ""},
      {"/redirect?to=/zero&code=abc", "", "", ""},
      {"/redirect?to=/zero&cookie=novalue", "", "", ""},
      {"/redirect?to=/zero&cookie==x", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Answer a = Exchange(forum.Port(), Get(c.target));
    // Compares the whole status line, so the reason phrase is checked along with the number.
    EXPECT_EQ(a.Head().substr(0, a.Head().find("\r\n")),
              c.statusLine.empty() ? "HTTP/1.1 400 Bad Request" : c.statusLine);
    EXPECT_EQ(a.Header("Location"), c.location);
    EXPECT_EQ(a.Header("Set-Cookie"), c.cookie);
  }
}

// A decoded line break in the target or the cookie would start a header line of its own in the
// answer. The list has both breaks, alone and together, escaped in either case and raw, and each
// must end in a 400 without a trace of the value in the head.
TEST_F(PracticeForum, LineBreaksNeverReachARedirectHeader) {
  const std::string targets[] = {
      "/redirect?to=/a%0D%0ASet-Cookie:%20evil=1",
      "/redirect?to=/a%0d%0aSet-Cookie:%20evil=1",
      "/redirect?to=/a%0ASet-Cookie:%20evil=1",
      "/redirect?to=/a%0dSet-Cookie:%20evil=1",
      "/redirect?to=/a\nSet-Cookie:%20evil=1",
      "/redirect?to=/a\rSet-Cookie:%20evil=1",
      "/redirect?to=/a&code=301&cookie=x%3D1%0D%0ASet-Cookie:%20evil=1",
      "/redirect?to=/a&cookie=x=1\nSet-Cookie:%20evil=1",
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const Answer a = Exchange(forum.Port(), Get(target));
    EXPECT_EQ(a.Status(), 400);
    EXPECT_FALSE(Contains(a.Head(), "Location")) << a.Head();
    EXPECT_FALSE(Contains(a.Head(), "evil")) << a.Head();
  }
  // Escaped escapes decode to plain text, which may go into the header.
  const Answer text = Exchange(forum.Port(), Get("/redirect?to=/a%250D%250A"));
  EXPECT_EQ(text.Status(), 302);
  EXPECT_EQ(text.Header("Location"), "/a%0D%0A");
}

TEST_F(PracticeForum, RecordKeepsTheStartOfABigBodyWhileTheRouteSeesItWhole) {
  // One size exactly at what the record keeps, one a single byte over it, and one several times as
  // large.
  for (const size_t size : {kRecordedBodyBytes, kRecordedBodyBytes + 1, 3 * kRecordedBodyBytes + 7}) {
    SCOPED_TRACE(size);
    forum.ClearRequests();
    // The sign-in fields come last, beyond what the record keeps.
    const std::string fields = "&username=kim&password=" + std::string(kPassword);
    std::string body = "pad=";
    while (body.size() < size - fields.size()) body += static_cast<char>('a' + body.size() % 26);
    body += fields;
    ASSERT_EQ(body.size(), size);
    const Answer a = Exchange(forum.Port(), Post("/member.php?mod=logging&action=login&loginsubmit=yes", body));
    EXPECT_EQ(a.Status(), 302);
    EXPECT_TRUE(Contains(a.Header("Set-Cookie"), "vt_auth="));
    const auto requests = forum.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // bodyLength is the full size even where body holds just the start, so a reader of the record
    // can tell that something was cut off.
    EXPECT_EQ(requests[0].bodyLength, size);
    EXPECT_EQ(requests[0].body, body.substr(0, kRecordedBodyBytes));
  }
}

TEST(RecordedRequestLine, ALineWithoutAVersionIsMaskedToItsEnd) {
  // "HTTP/?..." with no blank once threw out of the connection's thread and ended the forum (found by fuzzing).
  vantrel::practice::RecordedRequest r;
  r.requestLine = "HTTP/?formhash=abc";
  EXPECT_EQ(r.MaskedRequestLine(), "HTTP/?formhash=********");
  r.requestLine = "GET /x?hash=1&formhash=2 HTTP/1.1";
  EXPECT_EQ(r.MaskedRequestLine(), "GET /x?hash=********&formhash=******** HTTP/1.1");
}

TEST_F(PracticeForum, LogLinesMaskFormHashes) {
  const std::string hash = ForumServer::FormHashFor(forum.CreateSession("jo"));
  struct Case {
    std::string line;
    std::string masked;
  };
  // Just the query is masked, and there a key counts only as a whole and in whatever case:
  // FormHash and HASH are masked, hashes and xhash are not. The value runs to the next & or to the
  // blank before the version, even with a blank inside it. The mask is eight asterisks however
  // long the value was, and a hash in the path stays.
  const Case cases[] = {
      {"GET " + RecommendTarget(kUtf8Tid, hash) + " HTTP/1.1",
       "GET " + RecommendTarget(kUtf8Tid, "********") + " HTTP/1.1"},
      {"GET /member.php?mod=logging&action=logout&formhash=" + hash + " HTTP/1.1",
       "GET /member.php?mod=logging&action=logout&formhash=******** HTTP/1.1"},
      {"GET /x?FormHash=1&HASH=2&hashes=3&xhash=4&formhash&=5 HTTP/1.1",
       "GET /x?FormHash=********&HASH=********&hashes=3&xhash=4&formhash&=5 HTTP/1.1"},
      {"GET /x?formhash=ab cd&hash=ef HTTP/1.0", "GET /x?formhash=********&hash=******** HTTP/1.0"},
      {"GET /x?hash=" + hash, "GET /x?hash=********"},
      {"GET /formhash=" + hash + " HTTP/1.1", "GET /formhash=" + hash + " HTTP/1.1"},
  };
  for (const Case& c : cases) {
    RecordedRequest r;
    r.requestLine = c.line;
    EXPECT_EQ(r.MaskedRequestLine(), c.masked);
  }
  // An escaped "&hash=" inside a value is the value's text, not a key.
  EXPECT_EQ(vantrel::practice::MaskFormHashes(ReplyBody("x=1&hash=2", hash)), ReplyBody("x=1&hash=2", "********"));
  EXPECT_EQ(vantrel::practice::MaskFormHashes("message=a&formhash=" + hash + "&hash=" + hash + "&posttime=1"),
            "message=a&formhash=********&hash=********&posttime=1");
}

TEST_F(PracticeForum, BigAnswerIsStreamedWholeAndEndsWhenTheClientLeaves) {
  // The three bytes over 50 MiB make the size odd, so an answer sent in equal blocks needs a
  // shorter last one, and the exact count below would show a block too many or too few.
  const uint64_t size = 50ull * 1024 * 1024 + 3;
  int fd = Connect(forum.Port());
  SendAll(fd, Get("/big?bytes=" + std::to_string(size)));
  const CountedAnswer big = ReadCounting(fd, 60000);
  close(fd);
  EXPECT_EQ(big.head.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_TRUE(Contains(big.head, "\r\nContent-Length: " + std::to_string(size) + "\r\n")) << big.head;
  EXPECT_FALSE(big.timedOut);
  EXPECT_EQ(big.bodyBytes, size);
  EXPECT_TRUE(big.allX);

  const Answer empty = Exchange(forum.Port(), Get("/big?bytes=0"));
  EXPECT_EQ(empty.Status(), 200);
  EXPECT_EQ(empty.Header("Content-Length"), "0");
  EXPECT_EQ(empty.Body(), "");
  // The head names 1000 bytes that never follow, so the answer does not count as whole and ReadAll
  // goes on to the close. The fixture's setting without keep-alive brings that close.
  const Answer head = Exchange(forum.Port(), "HEAD /big?bytes=1000 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(head.Header("Content-Length"), "1000");
  EXPECT_EQ(head.Body(), "");
  // A HEAD refused before it is routed has no body either.
  const Answer refused =
      Exchange(forum.Port(), "HEAD /big?bytes=1000 HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
  EXPECT_EQ(refused.Status(), 411);
  // The refused HEAD still names the length of the page a GET would have had, without sending it.
  EXPECT_NE(refused.Header("Content-Length"), "0");
  EXPECT_EQ(refused.Body(), "");
  // The byte count is required and must be plain digits of at most twelve places: 1000000000000 is
  // refused here, while the 999999999999 used further down is served.
  for (const char* bad : {"/big", "/big?bytes=", "/big?bytes=-1", "/big?bytes=1e6", "/big?bytes=1000000000000"}) {
    EXPECT_EQ(Exchange(forum.Port(), Get(bad)).Status(), 400) << bad;
  }

  // With one connection allowed, the next request is served only once the
  // endless answer has noticed that its client left.
  forum.SetMaxConnections(1);
  CountedAnswer part;
  // The slot may still be held by a connection of the checks above, which the forum answers with its busy page.
  auto served = [&] { return part.head.rfind("HTTP/1.1 200", 0) == 0; };
  for (int i = 0; i < 100 && !served(); ++i) {
    fd = Connect(forum.Port());
    SendAll(fd, Get("/big?bytes=999999999999"));
    // Stops after 1 MiB of an answer that would take far longer, and the close that follows is how
    // the client leaves in the middle of it.
    part = ReadCounting(fd, 5000, 1 << 20);
    close(fd);
    if (!served()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(part.head.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_GE(part.bodyBytes, 1u << 20);
  // The cap is still 1, so a 200 here means that the forum gave up the abandoned answer and freed
  // its place.
  EXPECT_EQ(StatusOnceServed(Get("/zero")), 200);
}

TEST_F(PracticeForum, TrickleSendsOneByteEveryInterval) {
  const auto start = Clock::now();
  const Answer a = Exchange(forum.Port(), Get("/trickle?ms=100&bytes=4"), 5000);
  // Four bytes at 100 ms each need 400 ms, so the forum also waits one interval before the first
  // byte.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));
  EXPECT_EQ(a.Status(), 200);
  EXPECT_EQ(a.Header("Content-Length"), "4");
  EXPECT_EQ(a.Body(), "xxxx");
  // Both numbers are required and have to be digits, and the interval has an upper limit, which
  // 1000001 passes.
  for (const char* bad :
       {"/trickle?bytes=3", "/trickle?ms=10", "/trickle?ms=x&bytes=3", "/trickle?ms=1000001&bytes=3"}) {
    EXPECT_EQ(Exchange(forum.Port(), Get(bad)).Status(), 400) << bad;
  }
}

TEST_F(PracticeForum, StopEndsStreamingAnswersPromptly) {
  // Its client does not read, so the socket buffers fill up and the forum is stuck sending; the
  // other connection waits ten seconds between bytes. Stop has to break off both kinds of wait.
  const int big = Connect(forum.Port());  // never reads
  SendAll(big, Get("/big?bytes=999999999999"));
  const int trickle = Connect(forum.Port());
  SendAll(trickle, Get("/trickle?ms=10000&bytes=100"));
  for (int i = 0; i < 200 && forum.Requests().size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Both requests must have been read before Stop is called, or the test might end connections
  // that had not begun to answer.
  ASSERT_EQ(forum.Requests().size(), 2u);

  const auto start = Clock::now();
  forum.Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  for (const int fd : {big, trickle}) {
    // Drains what was already on its way. Reaching the end before the deadline shows that the
    // connection was closed, not just left silent.
    EXPECT_FALSE(ReadCounting(fd, 5000).timedOut);
    close(fd);
  }
}

// ---------------------------------------------------------------------------
// Boards: the front page's list of boards and each board's list of threads.

using vantrel::practice::Board;
using vantrel::practice::Boards;
using vantrel::practice::kThreadsPerPage;

// Every piece of text between left and the next right, in order.
std::vector<std::string> AllBetween(const std::string& text, const std::string& left, const std::string& right) {
  std::vector<std::string> out;
  for (size_t at = text.find(left); at != std::string::npos; at = text.find(left, at + 1)) {
    const size_t start = at + left.size();
    const size_t end = text.find(right, start);
    if (end == std::string::npos) break;
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

// One row of a board's list as a reader sees it.
struct Row {
  std::string id;         // "stickthread_2001", "normalthread_2033"
  std::string titleLink;  // the href of the title link (class "s xst")
  std::string title;
  std::string postedOn;   // "2024-12-01"
  std::string lastReply;  // "2024-12-19 05:49"
  std::string replies;
};

std::vector<Row> Rows(const std::string& page) {
  std::vector<Row> rows;
  for (const std::string& chunk : AllBetween(page, "<tbody id=\"", "</tbody>")) {
    Row r;
    r.id = chunk.substr(0, chunk.find('"'));
    if (r.id == "separatorline") continue;
    const std::string title = "\" onclick=\"atarget(this)\" class=\"s xst\">";
    const size_t at = chunk.find(title);
    if (at != std::string::npos) {
      const size_t open = chunk.rfind("<a href=\"", at) + 9;
      r.titleLink = chunk.substr(open, at - open);
      r.title = Between(chunk, title, "</a>");
    }
    r.postedOn = Between(chunk, "</cite><em><span>", "</span>");
    r.lastReply = Between(chunk, "#lastpost\">", "</a>");
    r.replies = Between(chunk, "class=\"xi2\">", "</a>");
    rows.push_back(r);
  }
  return rows;
}

std::string TidOf(const Row& r) { return r.id.substr(r.id.find('_') + 1); }

std::string BoardTarget(const std::string& fid, int page, bool newestThreadFirst) {
  return "/forum.php?mod=forumdisplay&fid=" + fid + (newestThreadFirst ? "&filter=author&orderby=dateline" : "") +
         "&page=" + std::to_string(page);
}

// The boards a guest or a member sees on the front page, with their categories, in order.
std::vector<std::string> VisibleBoards(bool member) {
  std::vector<std::string> out;
  std::string gid;
  for (const Board& b : Boards()) {
    if (b.membersOnly && !member) continue;
    if (b.gid != gid) out.push_back("forum.php?gid=" + b.gid + "\">" + b.category);
    gid = b.gid;
    out.push_back("forum.php?mod=forumdisplay&fid=" + b.fid + "\">" + b.name);
  }
  return out;
}

// The h2 links of the front page that lead to a category or a board.
std::vector<std::string> BoardHeadings(const std::string& page) {
  std::vector<std::string> out;
  for (const std::string& h : AllBetween(page, "<h2><a href=\"", "</a></h2>")) {
    if (Contains(h, "gid=") || Contains(h, "fid=") || h.rfind("forum-", 0) == 0) out.push_back(h);
  }
  return out;
}

const Board& BoardNamed(const std::string& fid) {
  const Board* b = vantrel::practice::BoardByFid(fid);
  EXPECT_NE(b, nullptr) << fid;
  return *b;
}

TEST_F(PracticeForum, FrontPageListsTheBoardsTheViewerMaySeeBesideWhatItAlwaysShowed) {
  const std::string token = forum.CreateSession("board-reader");
  struct Case {
    ForumServer::Answers answers;
    bool member;
    std::string shows;  // what the front page showed before it listed boards
  };
  const Case cases[] = {
      {ForumServer::Answers::Plain, false, "您还没有登录。"},
      {ForumServer::Answers::Plain, true, "signed in as <strong>board-reader</strong>"},
      {ForumServer::Answers::Stock, false, kSignInForm},
      {ForumServer::Answers::Stock, true, "title=\"访问我的空间\">board-reader</a></strong>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answers == ForumServer::Answers::Stock ? "stock" : "plain") +
                 (c.member ? " member" : " guest"));
    forum.SetAnswers(c.answers);
    for (const std::string target : {"/forum.php", "/"}) {
      const Answer a = Exchange(forum.Port(), Get(target, c.member ? token : ""));
      ASSERT_EQ(a.Status(), 200);
      const std::string page = a.Body();
      EXPECT_TRUE(Contains(page, c.shows));
      EXPECT_TRUE(Contains(page, "<a href=\"/forum.php?mod=viewthread&amp;tid=2295529&amp;extra=page%3D201\">"));
      EXPECT_EQ(BoardHeadings(page), VisibleBoards(c.member));
      for (const Board& b : Boards()) {
        const std::string link = "forum.php?mod=forumdisplay&fid=" + b.fid;
        const size_t icon = page.find("<a href=\"" + link + "\" title=\"" + b.name +
                                      "\"><img src=\"static/image/common/forum.gif\" alt=\"" + b.name + "\" /></a>");
        const size_t heading = page.find("<h2><a href=\"" + link + "\">");
        if (b.membersOnly && !c.member) {
          EXPECT_FALSE(Contains(page, "fid=" + b.fid)) << b.fid;
          EXPECT_FALSE(Contains(page, b.name)) << b.fid;
          continue;
        }
        ASSERT_NE(icon, std::string::npos) << b.fid;
        EXPECT_LT(icon, heading) << b.fid;
      }
    }
  }
}

TEST_F(PracticeForum, BoardPagesListTwentyThreadsAPagePinnedFirstOnPageOneInEitherOrder) {
  const std::string token = forum.CreateSession("lister");
  std::set<std::string> everywhere;  // every thread of every board, once
  for (const Board& b : Boards()) {
    for (const bool newestThreadFirst : {false, true}) {
      SCOPED_TRACE("fid " + b.fid + (newestThreadFirst ? " newest thread first" : " newest reply first"));
      std::vector<std::string> listed;
      std::vector<Row> others;  // the rows that are not pinned, over all pages
      for (int page = 1; page <= b.Pages(); ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Answer a = Exchange(forum.Port(), Get(BoardTarget(b.fid, page, newestThreadFirst), token));
        ASSERT_EQ(a.Status(), 200);
        const std::string body = a.Body();
        const std::vector<Row> rows = Rows(body);
        const size_t expected =
            page < b.Pages() ? kThreadsPerPage : b.ThreadCount() - static_cast<size_t>(b.Pages() - 1) * kThreadsPerPage;
        EXPECT_EQ(rows.size(), expected);
        EXPECT_EQ(Between(body, "<span title=\"共 ", " 页\">"), b.Pages() > 1 ? std::to_string(b.Pages()) : "");
        const std::vector<std::string> exported = b.PageThreads(page, newestThreadFirst);
        ASSERT_EQ(rows.size(), exported.size());
        for (size_t i = 0; i < rows.size(); ++i) {
          const bool pinned = page == 1 && i < b.pinned.size();
          EXPECT_EQ(rows[i].id, (pinned ? "stickthread_" : "normalthread_") + exported[i]);
          if (pinned) {
            EXPECT_EQ(TidOf(rows[i]), b.pinned[i]);
          }
          EXPECT_EQ(rows[i].titleLink,
                    "forum.php?mod=viewthread&amp;tid=" + exported[i] + "&amp;extra=page%3D" + std::to_string(page));
          EXPECT_EQ(rows[i].title, vantrel::practice::pages::ThreadTitle(exported[i]));
          if (!pinned) others.push_back(rows[i]);
          listed.push_back(TidOf(rows[i]));
        }
      }
      // Each thread once, and the pinned ones only on page 1.
      EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), b.ThreadCount());
      EXPECT_EQ(others.size(), b.ThreadCount() - b.pinned.size());
      for (size_t i = 1; i < others.size(); ++i) {
        if (newestThreadFirst) {
          EXPECT_GT(std::stoi(TidOf(others[i - 1])), std::stoi(TidOf(others[i])));
          EXPECT_GE(others[i - 1].postedOn, others[i].postedOn);
        } else {
          EXPECT_GE(others[i - 1].lastReply, others[i].lastReply) << TidOf(others[i]);
        }
      }
      std::vector<std::string> order;
      for (const Row& r : others) order.push_back(TidOf(r));
      EXPECT_EQ(order, newestThreadFirst ? b.byNewThread : b.byLastReply);
      if (newestThreadFirst) everywhere.insert(listed.begin(), listed.end());
    }
    EXPECT_NE(b.byLastReply, b.byNewThread) << b.fid;
    EXPECT_NE(b.PageThreads(1, false), b.PageThreads(1, true)) << b.fid;
  }
  size_t total = 0;
  for (const Board& b : Boards()) total += b.ThreadCount();
  EXPECT_EQ(everywhere.size(), total);  // no thread number on two boards

  // Board 2 spans three pages; a page that is not given, or not a number, is
  // page 1, and one past the last is the last.
  const Board& two = BoardNamed("2");
  ASSERT_EQ(two.Pages(), 3);
  ASSERT_EQ(two.pinned.size(), 2u);
  EXPECT_EQ(Rows(Exchange(forum.Port(), Get(BoardTarget("2", 1, false))).Body()).size(), 20u);
  EXPECT_EQ(Rows(Exchange(forum.Port(), Get(BoardTarget("2", 3, true))).Body()).size(), 5u);
  const std::string first = Exchange(forum.Port(), Get(BoardTarget("2", 1, false))).Body();
  EXPECT_EQ(Exchange(forum.Port(), Get("/forum.php?mod=forumdisplay&fid=2")).Body(), first);
  EXPECT_EQ(Exchange(forum.Port(), Get("/forum.php?mod=forumdisplay&fid=2&page=x")).Body(), first);
  EXPECT_EQ(Exchange(forum.Port(), Get(BoardTarget("2", 9, false))).Body(),
            Exchange(forum.Port(), Get(BoardTarget("2", 3, false))).Body());
  // The list's own links keep the order they list in.
  EXPECT_TRUE(Contains(first, "<a href=\"forum.php?mod=forumdisplay&amp;fid=2&amp;page=2\" class=\"nxt\">下一页</a>"));
  EXPECT_TRUE(Contains(Exchange(forum.Port(), Get(BoardTarget("2", 1, true))).Body(),
                       "<a href=\"forum.php?mod=forumdisplay&amp;fid=2&amp;filter=author&amp;orderby=dateline&amp;page="
                       "2\" class=\"nxt\">下一页</a>"));
}

TEST_F(PracticeForum, BoardThreadsAreOrdinaryThreadsOfTheirBoard) {
  const std::string token = forum.CreateSession("board-poster");
  const Board& help = BoardNamed("36");
  const std::string tid = help.byLastReply.front();
  // The thread page names the board that lists it, and takes replies as any thread does.
  EXPECT_EQ(ForumServer::FidFor(tid), "36");
  EXPECT_EQ(Between(Exchange(forum.Port(), Get(ThreadTarget(tid), token)).Body(), "&fid=", "\""), "36");
  ASSERT_TRUE(HandledBy(FastReply(forum, tid, kTenChars, token)).success);
  const std::vector<Row> rows = Rows(Exchange(forum.Port(), Get(BoardTarget("36", 1, false))).Body());
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return TidOf(r) == tid; });
  ASSERT_NE(row, rows.end());
  EXPECT_EQ(row->replies, "1");

  // A closed thread looks like any other in the list; its own page tells.
  const std::string list = Exchange(forum.Port(), Get(BoardTarget("36", 1, false))).Body();
  forum.SetClosedThreads(std::set<std::string>(help.byLastReply.begin(), help.byLastReply.end()));
  EXPECT_EQ(Exchange(forum.Port(), Get(BoardTarget("36", 1, false))).Body(), list);
  EXPECT_TRUE(Contains(Exchange(forum.Port(), Get(ThreadTarget(tid), token)).Body(), "本主题已关闭"));
  EXPECT_EQ(HandledBy(FastReply(forum, tid, kTenChars, token)).phrase, "本主题已关闭");
}

TEST_F(PracticeForum, BoardMessagePagesInEitherLayout) {
  const std::string token = forum.CreateSession("member");
  const Board& club = BoardNamed("45");
  ASSERT_TRUE(club.membersOnly);
  struct Case {
    std::string target;
    std::string viewer;
    std::string message;  // "" = the board's list
  };
  const Case cases[] = {
      {BoardTarget("45", 1, false), "", "抱歉，您没有权限访问该版块"},
      {"/forum.php?mod=forumdisplay&fid=45&filter=author&orderby=dateline", "", "抱歉，您没有权限访问该版块"},
      {"/forum.php?mod=guide&view=newthread", "", "抱歉，导读功能尚未开启"},
      {"/forum.php?mod=guide&view=newthread", token, "抱歉，导读功能尚未开启"},
      {"/forum.php?mod=forumdisplay&fid=999", token, "抱歉，指定的版块不存在"},
      {BoardTarget("45", 1, false), token, ""},
  };
  for (const ForumServer::Answers answers : {ForumServer::Answers::Plain, ForumServer::Answers::Stock}) {
    forum.SetAnswers(answers);
    const bool stock = answers == ForumServer::Answers::Stock;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.target + (c.viewer.empty() ? " guest" : " member") + (stock ? " stock" : " plain"));
      const Answer a = Exchange(forum.Port(), Get(c.target, c.viewer));
      EXPECT_EQ(a.Status(), 200);
      const std::string page = a.Body();
      if (c.message.empty()) {
        std::vector<std::string> ids;
        for (const Row& r : Rows(page)) ids.push_back(TidOf(r));
        EXPECT_EQ(ids, club.PageThreads(1, false));
        continue;
      }
      EXPECT_TRUE(
          Contains(page, stock ? MessageBox(c.message, false) : "<div class=\"notice\">" + c.message + "</div>"));
      EXPECT_TRUE(Rows(page).empty());
      EXPECT_EQ(Contains(page, kSignInForm), stock && c.viewer.empty());
    }
  }
}

TEST_F(PracticeForum, BoardCharsetSetsTheBytesAndMetaOfTheFrontPageAndTheBoards) {
  const std::string token = forum.CreateSession("gbk-reader");
  const std::string targets[] = {"/forum.php", BoardTarget("36", 2, false), BoardTarget("2", 1, true),
                                 "/forum.php?mod=guide&view=newthread"};
  for (const ForumServer::Answers answers : {ForumServer::Answers::Plain, ForumServer::Answers::Stock}) {
    forum.SetAnswers(answers);
    for (const std::string& target : targets) {
      for (const std::string& viewer : {std::string(), token}) {
        SCOPED_TRACE(target + (viewer.empty() ? " guest" : " member"));
        forum.SetBoardCharset(ForumServer::BoardCharset::Utf8);
        const Answer utf8 = Exchange(forum.Port(), Get(target, viewer));
        forum.SetBoardCharset(ForumServer::BoardCharset::Gbk);
        const Answer gbk = Exchange(forum.Port(), Get(target, viewer));
        EXPECT_EQ(utf8.Header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(gbk.Header("Content-Type"), "text/html; charset=gbk");
        const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
        EXPECT_TRUE(Contains(utf8.Body(), meta + "utf-8\" />"));
        EXPECT_TRUE(Contains(gbk.Body(), meta + "gbk\" />"));
        // The same page, its bytes in GBK.
        std::string decoded = Convert(gbk.Body(), "GBK", "UTF-8");
        ASSERT_FALSE(decoded.empty());
        decoded.replace(decoded.find(meta) + meta.size(), 3, "utf-8");
        EXPECT_EQ(decoded, utf8.Body());
        EXPECT_FALSE(Contains(gbk.Body(), "练习论坛"));
        EXPECT_TRUE(Contains(gbk.Body(), kGbkForumName));
      }
    }
  }
  // Thread pages keep their own charsets.
  EXPECT_EQ(Exchange(forum.Port(), Get(ThreadTarget(kUtf8Tid))).Header("Content-Type"), "text/html; charset=utf-8");
  forum.SetBoardCharset(ForumServer::BoardCharset::Utf8);
  EXPECT_EQ(Exchange(forum.Port(), Get(ThreadTarget(kGbkTid))).Header("Content-Type"), "text/html; charset=gbk");
}

TEST_F(PracticeForum, RewriteRulesLinkBoardsAndThreadsByTheirPathsAndServeThem) {
  const std::string token = forum.CreateSession("rewriter");
  const std::string paths[] = {"/forum-2-1.html", "/forum-2-3.html", "/thread-2001-1-1.html"};
  for (const std::string& path : paths) EXPECT_EQ(Exchange(forum.Port(), Get(path)).Status(), 404) << path;

  forum.SetRewrite(true);
  for (const ForumServer::Answers answers : {ForumServer::Answers::Plain, ForumServer::Answers::Stock}) {
    forum.SetAnswers(answers);
    const std::string front = Exchange(forum.Port(), Get("/forum.php", token)).Body();
    std::vector<std::string> expected;
    for (std::string h : VisibleBoards(true)) {
      const std::string stem = "forum.php?mod=forumdisplay&fid=";
      if (h.rfind(stem, 0) == 0)
        h = "forum-" + h.substr(stem.size(), h.find('"') - stem.size()) + "-1.html" + h.substr(h.find('"'));
      expected.push_back(h);
    }
    EXPECT_EQ(BoardHeadings(front), expected);
    EXPECT_TRUE(Contains(front, "<a href=\"forum-2-1.html\" title=\"" + BoardNamed("2").name + "\"><img"));
    EXPECT_FALSE(Contains(front, "mod=forumdisplay"));

    for (int page = 1; page <= 3; ++page) {
      SCOPED_TRACE(page);
      const std::string path = "/forum-2-" + std::to_string(page) + ".html";
      const std::string list = Exchange(forum.Port(), Get(path, token)).Body();
      // The same page as the forum.php address, which still answers.
      EXPECT_EQ(Exchange(forum.Port(), Get(BoardTarget("2", page, false), token)).Body(), list);
      const std::vector<Row> rows = Rows(list);
      const std::vector<std::string> tids = BoardNamed("2").PageThreads(page, false);
      ASSERT_EQ(rows.size(), tids.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(TidOf(rows[i]), tids[i]);
        EXPECT_EQ(rows[i].titleLink, "thread-" + tids[i] + "-1-" + std::to_string(page) + ".html");
      }
      EXPECT_EQ(Between(list, "<span title=\"共 ", " 页\">"), "3");
    }
    EXPECT_TRUE(Contains(Exchange(forum.Port(), Get("/forum-2-1.html")).Body(), "<tbody id=\"stickthread_2001\">"));
    EXPECT_TRUE(
        Contains(Exchange(forum.Port(), Get("/forum-2-2.html")).Body(), "<a href=\"forum-2-3.html\" class=\"nxt\">"));
    const Answer thread = Exchange(forum.Port(), Get("/thread-2001-1-1.html", token));
    EXPECT_EQ(thread.Status(), 200);
    EXPECT_EQ(thread.Body(), Exchange(forum.Port(), Get("/forum.php?mod=viewthread&tid=2001", token)).Body());
    EXPECT_EQ(Between(thread.Body(), "tid = parseInt('", "');</script>"), "2001");
    // The members' board refuses a guest by its path too.
    const std::string refused = Exchange(forum.Port(), Get("/forum-45-1.html")).Body();
    EXPECT_TRUE(Contains(refused, "抱歉，您没有权限访问该版块"));
    EXPECT_TRUE(Rows(refused).empty());
  }
  for (const std::string bad : {"/forum-2.html", "/forum-2-1-1.html", "/forum-x-1.html", "/thread-2001-1.html",
                                "/thread-2001-1-1.htm", "/thread--1-1.html"}) {
    EXPECT_EQ(Exchange(forum.Port(), Get(bad)).Status(), 404) << bad;
  }
}

TEST_F(PracticeForum, FolderHoldsTheWholeForumAndTheRootAnswers404) {
  EXPECT_FALSE(forum.SetFolder("a/b"));
  EXPECT_FALSE(forum.SetFolder(".."));
  EXPECT_EQ(forum.ForumUrl(), forum.BaseUrl());
  ASSERT_TRUE(forum.SetFolder("bbs"));
  EXPECT_EQ(forum.ForumUrl(), forum.BaseUrl() + "/bbs");
  forum.SetRewrite(true);
  struct Case {
    std::string target;  // inside the folder
    int status;
  };
  const Case cases[] = {
      {"/", 200},
      {"/forum.php", 200},
      {"/member.php?mod=logging&action=login", 200},
      {ThreadTarget(kGbkTid), 200},
      {BoardTarget("2", 2, false), 200},
      {"/forum-2-2.html", 200},
      {"/thread-2001-1-1.html", 200},
      {"/forum.php?mod=guide&view=newthread", 200},
      {"/home.php?mod=spacecp&ac=credit&showcredit=1", 200},
      {"/home.php?mod=spacecp&ac=usergroup", 200},
      {"/home.php?mod=task&item=new", 200},
      {RecommendTarget(kUtf8Tid, ForumServer::FormHashFor("")), 200},
      {"/redirect?to=/bbs/forum.php", 302},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(Exchange(forum.Port(), Get("/bbs" + c.target)).Status(), c.status);
    EXPECT_EQ(Exchange(forum.Port(), Get(c.target)).Status(), 404);
    EXPECT_EQ(Exchange(forum.Port(), Get("/other" + c.target)).Status(), 404);
  }
  const Answer bare = Exchange(forum.Port(), Get("/bbs"));
  EXPECT_EQ(bare.Status(), 301);
  EXPECT_EQ(bare.Header("Location"), "/bbs/");
  // The HTTP client's test paths stay at the root.
  EXPECT_EQ(Exchange(forum.Port(), Get("/zero")).Body(), std::string("abc\0def", 7));
  EXPECT_EQ(Exchange(forum.Port(), Get("/bbs/zero")).Status(), 404);

  // Signing in under the folder: the redirect and the cookie stay in it.
  const std::string signIn = "/member.php?mod=logging&action=login&loginsubmit=yes";
  EXPECT_EQ(Exchange(forum.Port(), Post(signIn, "username=fern&password=" + std::string(kPassword))).Status(), 404);
  const Answer in = Exchange(forum.Port(), Post("/bbs" + signIn, "username=fern&password=" + std::string(kPassword)));
  EXPECT_EQ(in.Status(), 302);
  EXPECT_EQ(in.Header("Location"), "/bbs/forum.php");
  const std::string token = Between(in.Header("Set-Cookie"), "vt_auth=", ";");
  EXPECT_EQ(in.Header("Set-Cookie"), "vt_auth=" + token + "; path=/bbs/; HttpOnly");
  const std::string front = Exchange(forum.Port(), Get("/bbs/forum.php", token)).Body();
  EXPECT_TRUE(Contains(front, "signed in as <strong>fern</strong>"));
  // The pages' own links stay relative, so they resolve in the folder; the
  // front page's full thread addresses name it.
  EXPECT_TRUE(Contains(front, "<h2><a href=\"forum-2-1.html\">"));
  EXPECT_TRUE(Contains(front, "<a href=\"/bbs/forum.php?mod=viewthread&amp;tid=2295529&amp;extra=page%3D201\">"));
  EXPECT_TRUE(Contains(Exchange(forum.Port(), Get("/bbs" + ThreadTarget(kUtf8Tid), token)).Body(),
                       "action=\"forum.php?mod=post&amp;action=reply"));

  // A reply under the folder goes through; the same at the root is not the forum's.
  const std::string body = ReplyBody(InThreadCharset(kTenChars, kUtf8Tid), ForumServer::FormHashFor(token));
  EXPECT_EQ(Exchange(forum.Port(), Post(ReplyTarget(kUtf8Tid), body, token)).Status(), 404);
  EXPECT_TRUE(forum.Posts().empty());
  EXPECT_TRUE(HandledBy(Exchange(forum.Port(), Post("/bbs" + ReplyTarget(kUtf8Tid), body, token))).success);
  ASSERT_EQ(forum.Posts().size(), 1u);
  EXPECT_EQ(forum.Posts()[0].user, "fern");
  EXPECT_TRUE(Contains(Exchange(forum.Port(), Get("/bbs" + ThreadTarget(kUtf8Tid))).Body(), kTenChars));

  // The sign-in pages and the front page in the folder answer under a fault.
  forum.SetFault(Fault::ServerError);
  EXPECT_EQ(Exchange(forum.Port(), Get("/bbs/forum.php")).Status(), 200);
  EXPECT_EQ(Exchange(forum.Port(), Get("/bbs/member.php?mod=logging&action=login")).Status(), 200);
  EXPECT_EQ(Exchange(forum.Port(), Get("/bbs" + BoardTarget("2", 1, false))).Status(), 503);
  forum.SetFault(Fault::None);

  // Logging out clears the cookie of the folder.
  const Answer out =
      Exchange(forum.Port(),
               Get("/bbs/member.php?mod=logging&action=logout&formhash=" + ForumServer::FormHashFor(token), token));
  EXPECT_EQ(out.Header("Location"), "/bbs/forum.php");
  EXPECT_TRUE(Contains(out.Header("Set-Cookie"), "; path=/bbs/; HttpOnly"));

  // Back at the root, nothing of the folder remains.
  ASSERT_TRUE(forum.SetFolder(""));
  EXPECT_EQ(Exchange(forum.Port(), Get("/forum.php")).Status(), 200);
  EXPECT_EQ(Exchange(forum.Port(), Get("/bbs/forum.php")).Status(), 404);
}

// ---------------------------------------------------------------------------
// Thread pages that hold no text box, threads under moderation, and outages.

// The member's stock page of a closed thread, or of a board without the right
// to reply, keeps the fast-reply form with its hash but without the text box
// and posttime, and says why in the editor's place; a closed thread shows the
// lock of its edition in the title bar. A guest's page is any thread's.
TEST_F(PracticeForum, StockPagesOfClosedThreadsAndBoardsWithoutRightKeepTheFormWithoutItsTextBox) {
  forum.SetAnswers(ForumServer::Answers::Stock);
  const std::string token = forum.CreateSession("lou");
  const std::string hash = ForumServer::FormHashFor(token);
  const std::string closedWords = "<div class=\"pt hm\">抱歉，本主题已关闭，不再接受新内容</div>";
  const std::string noRightWords =
      "<div class=\"pt hm\">抱歉，您所在的用户组在此板块没有回帖权限，详细请 <a "
      "href=\"home.php?mod=spacecp&amp;ac=usergroup&amp;do=forum\" class=\"xi2\" target=\"_blank\">点击这里查看</a>。"
      "</div>";
  const std::string gbkLock = "<img src=\"static/image/common/locked.gif\" alt=\"关闭\" title=\"关闭\" class=\"vm\" />";
  const std::string releaseLock = "<i class=\"fico-lock fc-s\" title=\"关闭\">";
  struct Case {
    std::string tid;
    bool closed;
    bool noRight;
    std::string words;  // in the editor's place
    std::string lock;   // "" = none
  };
  const Case cases[] = {
      {kGbkTid, true, false, closedWords, gbkLock},     {kUtf8Tid, true, false, closedWords, releaseLock},
      {kGbkTid, false, true, noRightWords, ""},         {kUtf8Tid, false, true, noRightWords, ""},
      {kUtf8Tid, true, true, closedWords, releaseLock},  // closed says so before the board's right
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tid + (c.closed ? " closed" : "") + (c.noRight ? " no right" : ""));
    forum.SetClosedThreads(c.closed ? std::set<std::string>{c.tid} : std::set<std::string>{});
    forum.SetNoReplyThreads(c.noRight ? std::set<std::string>{c.tid} : std::set<std::string>{});
    const Answer a = Exchange(forum.Port(), Get(ThreadTarget(c.tid), token));
    ASSERT_EQ(a.Status(), 200);
    const bool gbk = c.tid == kGbkTid;
    EXPECT_EQ(a.Header("Content-Type"), gbk ? "text/html; charset=gbk" : "text/html; charset=utf-8");
    const std::string raw = a.Body();
    const std::string page = Decoded(a);
    const std::string fid = ForumServer::FidFor(c.tid);
    const std::string formTag =
        "<form method=\"post\" autocomplete=\"off\" id=\"fastpostform\" "
        "action=\"forum.php?mod=post&amp;action=reply&amp;fid=" +
        fid + "&amp;tid=" + c.tid + "&amp;extra=&amp;replysubmit=yes&amp;infloat=yes&amp;handlekey=fastpost\" ";
    ASSERT_TRUE(Contains(page, formTag)) << page;
    const std::string form =
        page.substr(page.find(formTag), page.find("</form>", page.find(formTag)) - page.find(formTag));
    EXPECT_TRUE(Contains(form, "<input type=\"hidden\" name=\"formhash\" value=\"" + hash + "\" />"));
    EXPECT_TRUE(Contains(form, "<input type=\"hidden\" name=\"usesig\" value=\"1\" />"));
    EXPECT_TRUE(Contains(form, "<input type=\"hidden\" name=\"subject\" value=\"  \" />"));
    EXPECT_TRUE(Contains(form, c.words)) << form;
    // As the program scrapes: the hash is the member's, and there is nothing to type into or to time.
    EXPECT_EQ(Between(raw, "formhash=", "\""), hash);
    EXPECT_FALSE(Contains(page, "<textarea"));
    EXPECT_FALSE(Contains(raw, "posttime"));
    EXPECT_FALSE(Contains(page, c.words == closedWords ? noRightWords : closedWords));
    EXPECT_EQ(Contains(page, gbkLock), c.lock == gbkLock);
    EXPECT_EQ(Contains(page, releaseLock), c.lock == releaseLock);
    if (!c.lock.empty()) {
      EXPECT_LT(page.find(c.lock), page.find("<h1 id=\"thread_subject\">"));
      EXPECT_GT(page.find(c.lock), page.find("<div id=\"hd\">"));
    }

    // The guest's page of the same thread is the page of any open one, byte for byte.
    const std::string guest = Exchange(forum.Port(), Get(ThreadTarget(c.tid))).Body();
    forum.SetClosedThreads({});
    forum.SetNoReplyThreads({});
    EXPECT_EQ(guest, Exchange(forum.Port(), Get(ThreadTarget(c.tid))).Body());
  }

  // Plain answers keep the plain pages: the notice for a closed thread, the whole form without right.
  forum.SetAnswers(ForumServer::Answers::Plain);
  forum.SetClosedThreads({kGbkTid});
  forum.SetNoReplyThreads({kUtf8Tid});
  const std::string closedPlain = Decoded(Exchange(forum.Port(), Get(ThreadTarget(kGbkTid), token)));
  EXPECT_TRUE(Contains(closedPlain, "<div class=\"notice\">本主题已关闭，不能回复</div>"));
  EXPECT_FALSE(Contains(closedPlain, "id=\"fastpostform\""));
  const std::string noRightPlain = Exchange(forum.Port(), Get(ThreadTarget(kUtf8Tid), token)).Body();
  EXPECT_TRUE(Contains(noRightPlain, "<textarea name=\"message\""));
  EXPECT_EQ(Between(noRightPlain, "posttime\" value=\"", "\" />"), kPagePostTime);
  EXPECT_FALSE(Contains(noRightPlain, "class=\"pt hm\""));
}

// A thread under moderation is answered as a gone one, in either layout: the
// same 404 page, and its replies refused with the same words.
TEST_F(PracticeForum, ThreadsUnderModerationAnswerAsGoneThreadsDo) {
  const std::string token = forum.CreateSession("moe");
  for (const ForumServer::Answers answers : {ForumServer::Answers::Plain, ForumServer::Answers::Stock}) {
    forum.SetAnswers(answers);
    for (const std::string& tid : {kGbkTid, kUtf8Tid}) {
      for (const std::string& viewer : {token, std::string()}) {
        SCOPED_TRACE(tid + (answers == ForumServer::Answers::Stock ? " stock" : " plain") +
                     (viewer.empty() ? " guest" : " member"));
        forum.SetGoneThreads({tid});
        const Answer gone = Exchange(forum.Port(), Get(ThreadTarget(tid), viewer));
        forum.SetGoneThreads({});
        forum.SetModeratedThreads({tid});
        const Answer moderated = Exchange(forum.Port(), Get(ThreadTarget(tid), viewer));
        EXPECT_EQ(moderated.Status(), 404);
        EXPECT_EQ(moderated.Header("Content-Type"), gone.Header("Content-Type"));
        EXPECT_EQ(moderated.Body(), gone.Body());
        EXPECT_TRUE(Contains(Decoded(moderated), kGonePhrase)) << Decoded(moderated);
        EXPECT_FALSE(Contains(moderated.Body(), "tid = parseInt('"));
        if (!viewer.empty()) {
          const Answer reply = FastReply(forum, tid, kTenChars, token);
          EXPECT_TRUE(Contains(Decoded(reply), kGonePhrase)) << Decoded(reply);
          EXPECT_FALSE(HandledBy(reply).success);
        }
        forum.SetModeratedThreads({});
        EXPECT_EQ(Exchange(forum.Port(), Get(ThreadTarget(tid), viewer)).Status(), 200);
      }
    }
  }
  EXPECT_TRUE(forum.Posts().empty());
}

// The outage pages of a database the forum cannot reach.
bool IsDatabaseErrorPage(const Answer& a, const std::string& host) {
  const std::string page = a.Body();
  const std::string time = Between(page, "Time: ", " +0800<br />");
  const bool timeShape = time.size() == 19 && std::all_of(time.begin(), time.end(), [](char ch) {
                           return (ch >= '0' && ch <= '9') || ch == '-' || ch == ' ' || ch == ':';
                         });
  const std::string backTrace = Between(page, "BackTraceID: ", "</div>");
  const std::vector<std::string> inOrder = {
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />",
      "<title>" + host + " - Database Error</title>",
      "<h1>练习论坛 Database Error</h1>",
      "Time: ",
      "IP: 127.0.0.1<br />",
      "BackTraceID: ",
      "(0) notconnect",
  };
  size_t last = 0;
  for (const std::string& part : inOrder) {
    const size_t at = page.find(part, last);
    if (at == std::string::npos) return false;
    last = at;
  }
  return a.raw.rfind("HTTP/1.1 503 Service Temporarily Unavailable\r\n", 0) == 0 && a.Header("Retry-After") == "3600" &&
         a.Header("Content-Type") == "text/html; charset=utf-8" && timeShape && !backTrace.empty();
}

bool IsPhpSystemErrorPage(const Answer& a, const std::string& host) {
  const std::string page = Decoded(a);
  return a.Status() == 200 && a.Header("Retry-After").empty() && a.Header("Content-Type") == "text/html; charset=gbk" &&
         Contains(a.Body(), "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />") &&
         Contains(page, "<title>" + host + " - System Error</title>") && Contains(page, "<h1>System Error</h1>") &&
         Contains(page, "<p>Uncaught mysqli_sql_exception: Connection refused</p>") &&
         !Contains(page, "您当前的访问请求当中含有非法字符");
}

// While the database is down every page of the forum, the sign-in pages and
// the index too, answers the outage page of the style set, in either layout,
// and nothing is acted on; every request is recorded. The maker's site and
// the HTTP client's helpers answer as ever.
TEST_F(PracticeForum, DatabaseOutageAnswersEveryForumPageAndActsOnNothing) {
  forum.SetRewrite(true);
  const std::string token = forum.CreateSession("dot");
  const std::string hash = ForumServer::FormHashFor(token);
  const std::string requests[] = {
      Get("/forum.php"),
      Get("/"),
      Get(ThreadTarget(kGbkTid), token),
      Get(ThreadTarget(kUtf8Tid), token),
      Get("/thread-" + kUtf8Tid + "-1-1.html", token),
      Post(ReplyTarget(kUtf8Tid), ReplyBody(kTenChars, hash), token),
      Post(ReplyTarget(kGbkTid), ReplyBody(InThreadCharset(kTenChars, kGbkTid), hash), token),
      Get(RecommendTarget(kUtf8Tid, hash), token),
      Get("/home.php?mod=spacecp&ac=credit&showcredit=1", token),
      Get("/home.php?mod=spacecp&ac=usergroup", token),
      Get("/home.php?mod=task&item=new", token),
      Get("/home.php?mod=task&do=apply&id=5", token),
      Get("/forum.php?mod=forumdisplay&fid=2"),
      Get("/forum-2-1.html"),
      Get("/member.php?mod=logging&action=login"),
      Post("/member.php?mod=logging&action=login&loginsubmit=yes", "username=dot2&password=" + std::string(kPassword)),
      Get("/member.php?mod=logging&action=logout&formhash=" + hash, token),
  };
  using Style = ForumServer::DatabaseDownStyle;
  for (const ForumServer::Answers answers : {ForumServer::Answers::Plain, ForumServer::Answers::Stock}) {
    for (const Style style : {Style::Release, Style::Gbk}) {
      forum.SetAnswers(answers);
      forum.SetDatabaseDownStyle(style);
      forum.SetDatabaseDown(true);
      forum.ClearRequests();
      for (const std::string& request : requests) {
        SCOPED_TRACE(std::string(style == Style::Release ? "release " : "gbk ") +
                     (answers == ForumServer::Answers::Stock ? "stock: " : "plain: ") +
                     request.substr(0, request.find("\r\n")));
        const Answer a = Exchange(forum.Port(), request);
        EXPECT_TRUE(style == Style::Release ? IsDatabaseErrorPage(a, "127.0.0.1")
                                            : IsPhpSystemErrorPage(a, "127.0.0.1"))
            << a.raw;
        EXPECT_EQ(a.Header("Set-Cookie"), "");
      }
      EXPECT_EQ(forum.Requests().size(), std::size(requests));  // every one recorded, as it came
      EXPECT_EQ(forum.Requests()[5].body, ReplyBody(kTenChars, hash));
      // A request without a Host header is named by the forum's own address.
      const std::string host = "127.0.0.1:" + std::to_string(forum.Port());
      const Answer bare = Exchange(forum.Port(), "GET /forum.php HTTP/1.0\r\n\r\n");
      EXPECT_TRUE(style == Style::Release ? IsDatabaseErrorPage(bare, host) : IsPhpSystemErrorPage(bare, host))
          << bare.raw;

      EXPECT_EQ(Exchange(MakerPort(), Get("/Bypass/BYP2-3.html")).Status(), 200);
      EXPECT_EQ(Exchange(forum.Port(), Get("/zero")).Body(), std::string("abc\0def", 7));
      EXPECT_EQ(Exchange(forum.Port(), Get("/status/404")).Status(), 404);
      EXPECT_EQ(Exchange(forum.Port(), Get("/nothing-here.php")).Status(), 404);
    }
  }
  EXPECT_TRUE(forum.Posts().empty());
  EXPECT_TRUE(forum.Recommendations().empty());

  // Back up, the forum has kept nothing of those requests: the task is applied for the first time.
  forum.SetDatabaseDown(false);
  EXPECT_TRUE(Contains(Exchange(forum.Port(), Get("/home.php?mod=task&do=apply&id=5", token)).Body(), "任务申请成功"));
  const Answer page = Exchange(forum.Port(), Get(ThreadTarget(kUtf8Tid), token));
  EXPECT_EQ(page.Status(), 200);
  EXPECT_EQ(Between(page.Body(), "formhash=", "\""), hash);  // the session lived through it
}

// Each timed outage holds from the call for its time, then the forum answers
// again by itself; the bool setters end one at once.
TEST_F(PracticeForum, TimedOutagesEndByThemselves) {
  constexpr auto kTime = std::chrono::milliseconds(300);
  struct Case {
    const char* name;
    std::function<void()> start;
    std::function<bool(const Answer&)> during;
  };
  const Case cases[] = {
      {"database", [&] { forum.SetDatabaseDownFor(kTime); },
       [](const Answer& a) { return IsDatabaseErrorPage(a, "127.0.0.1"); }},
      {"503", [&] { forum.FailFor(kTime); },
       [](const Answer& a) {
         return a.Status() == 503 && a.Header("Retry-After").empty() && Contains(a.Body(), "The forum is busy.");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    c.start();
    EXPECT_TRUE(c.during(Exchange(forum.Port(), Get("/forum.php")))) << Exchange(forum.Port(), Get("/forum.php")).raw;
    int status = 0;
    for (int i = 0; i < 300 && status != 200; ++i) {
      status = Exchange(forum.Port(), Get("/forum.php")).Status();
      if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(status, 200);
    EXPECT_GE(Clock::now() - start, kTime);
  }
  forum.SetDatabaseDown(true);
  EXPECT_EQ(Exchange(forum.Port(), Get("/forum.php")).Status(), 503);
  forum.SetDatabaseDown(false);
  EXPECT_EQ(Exchange(forum.Port(), Get("/forum.php")).Status(), 200);
  forum.SetFailing(true);
  EXPECT_EQ(Exchange(forum.Port(), Get("/forum.php")).Status(), 503);
  forum.SetFailing(false);
  EXPECT_EQ(Exchange(forum.Port(), Get("/forum.php")).Status(), 200);
}

// 0, or the errno of a connect to the port that failed.
int ConnectError(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int result = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
  close(fd);
  return result;
}

// The forum's web server down: its port refuses connections (no accept and
// reset), nothing is recorded, and a kept connection is closed; the maker's
// site answers. The forum comes back on the same port.
TEST_F(PracticeForum, RefusedConnectionsAreRefusedUntilTheForumComesBack) {
  forum.SetKeepAlive(true);
  const uint16_t port = forum.Port();
  const int kept = Connect(port);
  ASSERT_GE(kept, 0);
  SendAll(kept, Get("/zero"));
  ASSERT_EQ(ReadAll(kept, 3000).Status(), 200);
  forum.ClearRequests();

  forum.SetRefusing(true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ConnectError(port), ECONNREFUSED);
  const Answer closedKept = ReadAll(kept, 1000);
  EXPECT_FALSE(closedKept.timedOut);
  EXPECT_TRUE(closedKept.raw.empty());
  close(kept);
  EXPECT_EQ(Exchange(MakerPort(), Get("/Bypass/BYP2-3.html")).Status(), 200);
  EXPECT_EQ(forum.Requests().size(), 1u);  // the maker's request only
  forum.SetRefusing(false);
  EXPECT_EQ(forum.Port(), port);
  EXPECT_EQ(ConnectError(port), 0);
  EXPECT_EQ(Exchange(port, Get("/forum.php")).Status(), 200);

  // For a time: refused from the call, then connections are taken again.
  constexpr auto kTime = std::chrono::milliseconds(300);
  const auto start = Clock::now();
  forum.RefuseConnectionsFor(kTime);
  EXPECT_EQ(ConnectError(port), ECONNREFUSED);
  int error = ECONNREFUSED;
  for (int i = 0; i < 300 && error != 0; ++i) {
    error = ConnectError(port);
    if (error != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(error, 0);
  EXPECT_GE(Clock::now() - start, kTime);
  EXPECT_EQ(Exchange(port, Get("/forum.php")).Status(), 200);

  // A forum told to refuse before it starts holds its port and refuses from the start; Stop is prompt.
  ForumServer early;
  early.SetRefusing(true);
  ASSERT_TRUE(early.Start());
  EXPECT_NE(early.Port(), 0);
  EXPECT_EQ(ConnectError(early.Port()), ECONNREFUSED);
  early.SetRefusing(false);
  EXPECT_EQ(Exchange(early.Port(), Get("/zero")).Status(), 200);
  early.SetRefusing(true);
  const auto stopping = Clock::now();
  early.Stop();
  EXPECT_LT(Clock::now() - stopping, std::chrono::seconds(1));
}

// The outages and the fault stack up in one order: a refused connection,
// then the failing web server's 503, then the fault (which leaves the index
// alone), then the database outage.
TEST_F(PracticeForum, OutagesAndTheFaultActInOrder) {
  enum class Seen { Refused, Busy, Reset, DatabaseDown, Served, Other };
  struct Case {
    const char* name;
    bool refuse;
    bool fail;
    Fault fault;
    bool databaseDown;
    Seen thread;  // on a thread page, which faults hit
    Seen index;   // on the index, which faults leave alone
  };
  const Case cases[] = {
      {"all", true, true, Fault::Reset, true, Seen::Refused, Seen::Refused},
      {"failing, a fault and the database", false, true, Fault::Reset, true, Seen::Busy, Seen::Busy},
      {"a reset and the database", false, false, Fault::Reset, true, Seen::Reset, Seen::DatabaseDown},
      {"a 5xx fault and the database", false, false, Fault::ServerError, true, Seen::Busy, Seen::DatabaseDown},
      {"refused, then the fault", true, false, Fault::ServerError, false, Seen::Refused, Seen::Refused},
      {"the database", false, false, Fault::None, true, Seen::DatabaseDown, Seen::DatabaseDown},
      {"nothing", false, false, Fault::None, false, Seen::Served, Seen::Served},
  };
  const auto seen = [&](const std::string& target) {
    if (ConnectError(forum.Port()) == ECONNREFUSED) return Seen::Refused;
    const Answer a = Exchange(forum.Port(), Get(target), 3000);
    if (a.reset) return Seen::Reset;
    if (IsDatabaseErrorPage(a, "127.0.0.1")) return Seen::DatabaseDown;
    if (a.Status() == 503 && Contains(a.Body(), "The forum is busy.")) return Seen::Busy;
    return a.Status() == 200 ? Seen::Served : Seen::Other;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forum.SetRefusing(c.refuse);
    forum.SetFailing(c.fail);
    forum.SetFault(c.fault);
    forum.SetDatabaseDown(c.databaseDown);
    EXPECT_EQ(seen(ThreadTarget(kUtf8Tid)), c.thread);
    EXPECT_EQ(seen("/forum.php"), c.index);
  }
}

}  // namespace
