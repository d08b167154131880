#include "net/http.h"

#include "net/cookie_store.h"
#include "net/curl_handle.h"
#include "net/url.h"
#include "platform/diagnostics.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vantrel::net {
namespace {

constexpr char kWebRequestAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr char kFetchPageAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

std::atomic<long> gConnectMs{60000};
std::atomic<long> gStallMs{30000};
std::atomic<long> gTotalMs{30000};
std::atomic<std::size_t> gMaxBody{8u << 20};
std::atomic<long> gMaxRedirects{10};

// Set-Cookie lines kept from one answer; a server sending more is not heard beyond them.
constexpr std::size_t kMaxSetCookies = 64;

// Handles that carry the session, each keeping its connections for the next
// request as a browser does: a request borrows one and gives it back. A
// handle serves one request at a time, so its connection cache is never
// touched by two threads (libcurl's shared connection cache is not safe
// across threads). libcurl matches a kept connection by scheme, host and
// port, so a request to another site never rides the forum's.
//
// A handle is not reset between requests: curl_easy_reset drops the list
// that CURLOPT_COOKIEFILE adds to without freeing it, a leak a request. The
// share and the cookie engine are set once, on a new handle; every other
// option a request uses is set by each request.
class SessionHandles {
 public:
  static SessionHandles& Instance() {
    static auto* pool = new SessionHandles;  // never destroyed: a worker may end after main()
    return *pool;
  }
  // A handle and whether it is new.
  std::pair<EasyHandle, bool> Take() {
    {
      std::lock_guard lock(mu_);
      if (!idle_.empty()) {
        EasyHandle handle = std::move(idle_.back());  // the one used last: its connection is the freshest
        idle_.pop_back();
        return {std::move(handle), false};
      }
    }
    return {NewEasyHandle(), true};
  }
  void Give(EasyHandle handle) {
    if (!handle) return;
    // Nothing of the request that ended stays pointed at.
    CURL* easy = handle.get();
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);  // no body of the ended request
    std::lock_guard lock(mu_);
    if (idle_.size() < kMaxIdle) idle_.push_back(std::move(handle));  // beyond: closed with its connections
  }

 private:
  static constexpr std::size_t kMaxIdle = 4;
  std::mutex mu_;
  std::vector<EasyHandle> idle_;
};

// A request's handle: a session handle goes back to its pool on every path.
struct Borrowed {
  EasyHandle handle;
  bool fresh = true;
  bool session = false;
  explicit Borrowed(bool fromSession) : session(fromSession) {
    if (session) {
      std::tie(handle, fresh) = SessionHandles::Instance().Take();
    } else {
      handle = NewEasyHandle();  // a request without the session never gets a handle that had it
    }
  }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  ~Borrowed() {
    if (session) SessionHandles::Instance().Give(std::move(handle));
  }
};

// One answer of a request: a request that follows a redirect has several.
struct Transfer {
  std::string body;
  std::vector<std::string> setCookies;
  std::string retryAfter;
  std::size_t maxBody = 0;
  bool tooBig = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t n = size * count;
  if (transfer->body.size() + n > transfer->maxBody) {
    transfer->tooBig = true;
    return 0;  // ends the transfer
  }
  transfer->body.append(data, n);
  return n;
}

// The value of a header line of that name (small letters, with its ":"), without the blanks in front and the
// line end; nothing when it is another.
std::optional<std::string_view> HeaderValue(std::string_view line, std::string_view name) {
  if (line.size() <= name.size()) return std::nullopt;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != name[i]) return std::nullopt;
  }
  std::string_view value = line.substr(name.size());
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
  return value;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  const size_t n = size * count;
  const std::string_view line(data, n);
  auto* transfer = static_cast<Transfer*>(user);
  // A new answer (after a redirect or a 100 Continue) starts with its status line.
  if (line.rfind("HTTP/", 0) == 0) transfer->retryAfter.clear();
  if (transfer->setCookies.size() < kMaxSetCookies) {
    if (const auto value = HeaderValue(line, "set-cookie:")) transfer->setCookies.emplace_back(*value);
  }
  if (auto value = HeaderValue(line, "retry-after:")) {
    while (!value->empty() && (value->back() == ' ' || value->back() == '\t')) value->remove_suffix(1);
    transfer->retryAfter = std::string(value->substr(0, 64));
  }
  return n;
}

// The network layer's failure for what libcurl returned.
Failure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return Failure::kNone;
    case CURLE_COULDNT_CONNECT:
      return Failure::kRefused;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return Failure::kNoSuchHost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return Failure::kTls;
    case CURLE_OPERATION_TIMEDOUT:
      return Failure::kTimedOut;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return Failure::kBrokenOff;
    case CURLE_FILESIZE_EXCEEDED:
      return Failure::kTooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_REMOTE_ACCESS_DENIED:
      return Failure::kRedirectRefused;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return Failure::kBadAddress;
    default:
      return Failure::kOther;
  }
}

// Progress callback: ends a transfer during which nothing arrived for the
// stall limit. (CURLOPT_LOW_SPEED_* counts only whole seconds.)
struct StallWatch {
  curl_off_t lastBytes = -1;
  std::chrono::steady_clock::time_point lastChange = std::chrono::steady_clock::now();
  long stallMs = 30000;
  bool stalled = false;
};

int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* watch = static_cast<StallWatch*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (dlnow + ulnow != watch->lastBytes) {
    watch->lastBytes = dlnow + ulnow;
    watch->lastChange = now;
    return 0;
  }
  watch->stalled = now - watch->lastChange > std::chrono::milliseconds(watch->stallMs);
  return watch->stalled ? 1 : 0;
}

std::string EscapeObject(std::string_view object) {
  std::string out;
  out.reserve(object.size());
  for (unsigned char c : object) {
    if (c <= 0x20 || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// `freshHandle`: the share and the cookie engine are set on a new handle only.
void CommonOptions(CURL* easy, bool sharedCookies, bool freshHandle) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (sharedCookies && freshHandle) {
    curl_easy_setopt(easy, CURLOPT_SHARE, CookieStore::Instance().Share());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  }
  // Redirects are followed here, hop by hop, so each is checked first.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Direct access: no proxy, whatever the environment names.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  // The system's authorities come from its bundle alone, which libcurl reads
  // once and keeps; with the folder of the same certificates named as well,
  // it reads the whole bundle again for every new TLS connection.
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, gConnectMs.load());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
}

// The address as a diagnostic line shows it: no query, which may carry a form hash.
std::string WithoutQuery(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  return std::string(url.substr(0, cut));
}

void ReportFailure(const char* method, std::string_view url, const Response& r,
                   std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  platform::Diagnose(std::string("request failed: ") + method + " " + WithoutQuery(url) + " after " +
                     std::to_string(ms) + " ms: " + r.error + " (" + FailureName(r.failure) + ")");
}

constexpr const char* MethodName(bool post) { return post ? "POST" : "GET"; }

// The options the request keeps on every hop: who asks, in which HTTP
// version, on which connection, with which header lines.
void SetUpRequest(CURL* easy, const char* agent, long httpVersion, curl_slist* headers, char* message) {
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, httpVersion);
  // An HTTP/1.0 request ends its connection: it takes one of its own, and the
  // forum's kept connection stays open for the next HTTP/1.1 request.
  const long ownConnection = httpVersion == static_cast<long>(CURL_HTTP_VERSION_1_0) ? 1L : 0L;
  curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, ownConnection);
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, ownConnection);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
}

HeaderList HeaderListOf(const std::vector<const char*>& lines) {
  curl_slist* raw = nullptr;
  for (const char* line : lines) raw = curl_slist_append(raw, line);
  return HeaderList(raw);
}

// One hop: its address and method, in what is left of the request's time.
CURLcode SendHop(CURL* easy, const std::string& url, bool post, std::string_view body,
                 std::chrono::steady_clock::time_point deadline, Transfer& transfer, StallWatch& watch, char* message) {
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &watch);
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  if (post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max<long>(1, static_cast<long>(left.count())));
  message[0] = '\0';
  return curl_easy_perform(easy);
}

// Why a hop broke off, in the diagnostics' words; `code` becomes the one the
// reason stands for (a stall is a time-out, an answer too large one over its
// size, whose bytes are dropped).
std::string HopError(CURLcode& code, Transfer& transfer, const StallWatch& watch, long totalMs, const char* message) {
  if (code == CURLE_ABORTED_BY_CALLBACK && watch.stalled) {
    code = CURLE_OPERATION_TIMEDOUT;
    return "no byte arrived for " + std::to_string(watch.stallMs) + " ms";
  }
  if (code == CURLE_WRITE_ERROR && transfer.tooBig) {
    code = CURLE_FILESIZE_EXCEEDED;
    transfer.body.clear();
    return "the answer is larger than " + std::to_string(transfer.maxBody) + " bytes";
  }
  if (code == CURLE_OPERATION_TIMEDOUT) return "no answer within " + std::to_string(totalMs) + " ms";
  if (code != CURLE_OK) return message[0] != '\0' ? message : curl_easy_strerror(code);
  return {};
}

// What a hop answered; `sent` says whether the request's bytes went out on a
// connection (this hop's or an earlier one's). The answer's cookies belong to
// this hop's address.
Response ReadHop(CURL* easy, CURLcode code, Transfer& transfer, bool& sent, const std::string& url,
                 bool sharedCookies) {
  Response r;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
  r.retryAfter = std::move(transfer.retryAfter);
  long requestBytes = 0;
  curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
  sent = sent || requestBytes > 0;
  r.sent = sent;
  if (sharedCookies && !transfer.setCookies.empty()) CookieStore::Instance().NotifyReceived(url, transfer.setCookies);
  r.failure = FailureOf(code);
  return r;
}

// Where a completed hop sends the request next: nowhere, to `next`, or (a
// redirect refused) nowhere with the answer made a failure.
enum class Onward { kDone, kFollow, kRefused };
Onward NextHop(CURL* easy, Response& r, const std::string& url, long hop, long maxRedirects, std::string& next) {
  const bool redirect = r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308;
  char* location = nullptr;
  if (redirect) curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
  if (location == nullptr) return Onward::kDone;
  next = location;
  if (hop >= maxRedirects) {
    r.failure = Failure::kRedirectRefused;
    r.error = "more than " + std::to_string(maxRedirects) + " redirects";
    return Onward::kRefused;
  }
  if (!RedirectStaysHome(url, next)) {
    r.failure = Failure::kRedirectRefused;
    r.error = "redirect to another site refused: " + WithoutQuery(next);
    return Onward::kRefused;
  }
  return Onward::kFollow;
}

// One request as the program makes it, following its redirects hop by hop;
// `url` is the first hop as libcurl takes it.
Response Request(std::string url, bool post, std::string_view body, const char* agent, long httpVersion,
                 const std::vector<const char*>& headerLines, const RequestOptions& options) {
  const char* const firstMethod = MethodName(post);
  const std::string firstUrl = url;
  const auto start = std::chrono::steady_clock::now();
  auto fail = [&](Response r) {
    ReportFailure(firstMethod, firstUrl, r, std::chrono::steady_clock::now() - start);
    return r;
  };
  Borrowed borrowed(options.sharedCookies);
  EasyHandle& easy = borrowed.handle;
  if (!easy) {
    Response r;
    r.failure = Failure::kOther;
    r.error = "no request handle";
    return fail(r);
  }
  CommonOptions(easy.get(), options.sharedCookies, borrowed.fresh);
  const HeaderList headers = HeaderListOf(headerLines);
  char message[CURL_ERROR_SIZE] = {};
  SetUpRequest(easy.get(), agent, httpVersion, headers.get(), message);

  const long totalMs = options.deadline.count() > 0 ? static_cast<long>(options.deadline.count()) : gTotalMs.load();
  const auto deadline = start + std::chrono::milliseconds(totalMs);
  const long maxRedirects = gMaxRedirects.load();
  bool sent = false;
  for (long hop = 0;; ++hop) {
    Transfer transfer;
    transfer.maxBody = gMaxBody.load();
    StallWatch watch;
    watch.stallMs = gStallMs.load();
    CURLcode code = SendHop(easy.get(), url, post, body, deadline, transfer, watch, message);
    const std::string error = HopError(code, transfer, watch, totalMs, message);
    Response r = ReadHop(easy.get(), code, transfer, sent, url, options.sharedCookies);
    r.error = error;
    if (code != CURLE_OK) {
      // What arrived is returned even when the transfer broke off afterwards.
      r.body = std::move(transfer.body);
      return fail(r);
    }
    std::string next;
    const Onward onward = NextHop(easy.get(), r, url, hop, maxRedirects, next);
    if (onward == Onward::kRefused) return fail(r);
    if (onward == Onward::kDone) {
      r.body = std::move(transfer.body);
      return r;
    }
    // As browsers do: 301, 302 and 303 go on as a GET without the body; 307 and 308 keep both.
    if (r.status != 307 && r.status != 308) post = false;
    url = next;
  }
}

}  // namespace

const char* FailureName(Failure failure) {
  switch (failure) {
    case Failure::kNone:
      return "none";
    case Failure::kRefused:
      return "refused";
    case Failure::kNoSuchHost:
      return "no such host";
    case Failure::kTls:
      return "no secure connection";
    case Failure::kTimedOut:
      return "timed out";
    case Failure::kBrokenOff:
      return "broken off";
    case Failure::kTooLarge:
      return "too large";
    case Failure::kRedirectRefused:
      return "redirect refused";
    case Failure::kBadAddress:
      return "bad address";
    case Failure::kOther:
      return "failed";
  }
  return "failed";
}

bool Response::NothingAnswered() const {
  switch (failure) {
    case Failure::kRefused:
    case Failure::kNoSuchHost:
    case Failure::kTls:
    case Failure::kTimedOut:
      return true;
    case Failure::kBrokenOff:
      return status == 0;
    default:
      return false;
  }
}

void EnsureCurlGlobal() {
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

void SetTransferLimits(const TransferLimits& limits) {
  gConnectMs = static_cast<long>(limits.connect.count());
  gStallMs = static_cast<long>(limits.stall.count());
  gTotalMs = static_cast<long>(limits.total.count());
  gMaxBody = limits.maxBody;
  gMaxRedirects = limits.maxRedirects;
}

std::string WireUrl(std::string_view address) {
  const Address a = SplitAddress(address);
  std::string url = a.secure ? "https://" : "http://";
  url += a.host;
  url += ':';
  url += std::to_string(a.port);
  url += EscapeObject(a.object);
  return url;
}

bool RedirectStaysHome(std::string_view from, std::string_view to) {
  // Only addresses that libcurl reads as the program does are judged: what
  // it would connect to is then the host compared here.
  if (!IsPlainAddress(from) || !IsPlainAddress(to)) return false;
  const Address a = SplitAddress(from);
  const Address b = SplitAddress(to);
  if (a.host != b.host) return false;
  if (a.secure == b.secure) return a.port == b.port;
  return !a.secure && b.secure;
}

Response Send(RequestKind kind, std::string_view address, const RequestOptions& options) {
  if (kind == RequestKind::kFetchPage) {
    if (address.empty()) return {};
    // A standard URL parser splits the address; only blanks and control bytes,
    // which no request line may hold, travel escaped.
    return Request(EscapeObject(address), false, {}, kFetchPageAgent, static_cast<long>(CURL_HTTP_VERSION_1_0),
                   {"Accept: */*"}, options);
  }
  return Request(
      WireUrl(address), options.method == Method::kPost, options.body, kWebRequestAgent,
      static_cast<long>(CURL_HTTP_VERSION_1_1),
      {"Accept: */*", "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded", "Expect:"}, options);
}

}  // namespace vantrel::net
