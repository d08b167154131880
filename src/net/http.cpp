#include "net/http.h"

#include "net/cookie_store.h"
#include "net/curl_handle.h"
#include "net/url.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace vantrel::net {
namespace {

constexpr char kWebRequestAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr char kFetchPageAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

std::atomic<long> gConnectMs{60000};
std::atomic<long> gStallMs{30000};
std::atomic<long> gMaxRedirects{10};

struct Transfer {
  std::string body;
  std::vector<std::string> setCookies;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  const size_t n = size * count;
  std::string_view line(data, n);
  constexpr std::string_view kName = "set-cookie:";
  if (line.size() > kName.size()) {
    bool match = true;
    for (size_t i = 0; i < kName.size() && match; ++i) {
      char c = line[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == kName[i];
    }
    if (match) {
      std::string_view value = line.substr(kName.size());
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
      static_cast<Transfer*>(user)->setCookies.emplace_back(value);
    }
  }
  return n;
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

void CommonOptions(CURL* easy, Transfer& transfer, StallWatch& watch) {
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SHARE, CookieStore::Instance().Share());
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, gMaxRedirects.load());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, gConnectMs.load());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  watch.stallMs = gStallMs.load();
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &watch);
}

// The address as a diagnostic line shows it: no query, which may carry a form hash.
std::string WithoutQuery(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  return std::string(url.substr(0, cut));
}

void ReportFailure(const char* method, std::string_view url, const Response& r,
                   std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  std::fprintf(stderr, "vantrel: request failed: %s %s after %lld ms: %s (curl %d)\n", method,
               WithoutQuery(url).c_str(), static_cast<long long>(ms), r.error.c_str(), r.transport);
}

Response Perform(CURL* easy, Transfer& transfer, const StallWatch& watch, const char* method, std::string_view url) {
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
  const auto start = std::chrono::steady_clock::now();
  CURLcode code = curl_easy_perform(easy);
  Response r;
  if (code == CURLE_ABORTED_BY_CALLBACK && watch.stalled) {
    code = CURLE_OPERATION_TIMEDOUT;
    r.error = "no byte arrived for " + std::to_string(watch.stallMs) + " ms";
  } else if (code != CURLE_OK) {
    r.error = message[0] != '\0' ? message : curl_easy_strerror(code);
  }
  r.transport = static_cast<int>(code);
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status);
  // What arrived is returned even when the transfer broke off afterwards.
  if (!transfer.setCookies.empty()) {
    char* effective = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective);
    CookieStore::Instance().NotifyReceived(effective != nullptr ? effective : "", transfer.setCookies);
  }
  r.body = std::move(transfer.body);
  if (!r.Completed()) ReportFailure(method, url, r, std::chrono::steady_clock::now() - start);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  return r;
}

}  // namespace

void EnsureCurlGlobal() {
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

void SetTransferLimits(const TransferLimits& limits) {
  gConnectMs = static_cast<long>(limits.connect.count());
  gStallMs = static_cast<long>(limits.stall.count());
  gMaxRedirects = limits.maxRedirects;
}

std::string WireUrl(std::string_view address) {
  const bool secure = UrlIsSecure(address);
  std::string url = secure ? "https://" : "http://";
  url += UrlHost(address, false);
  url += ':';
  url += std::to_string(UrlPort(address));
  url += EscapeObject(UrlObject(address));
  return url;
}

namespace {

// One request as the program makes it; `setup` adds what differs between the two kinds.
Response Request(const std::string& url, const char* method, const char* agent, long httpVersion,
                 const std::vector<const char*>& headerLines, const std::function<void(CURL*)>& setup) {
  EasyHandle easy = NewEasyHandle();
  if (!easy) {
    Response r;
    r.transport = static_cast<int>(CURLE_OUT_OF_MEMORY);
    r.error = "no request handle";
    ReportFailure(method, url, r, {});
    return r;
  }
  Transfer transfer;
  StallWatch watch;
  CommonOptions(easy.get(), transfer, watch);
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, agent);
  curl_easy_setopt(easy.get(), CURLOPT_HTTP_VERSION, httpVersion);
  curl_slist* raw = nullptr;
  for (const char* line : headerLines) raw = curl_slist_append(raw, line);
  HeaderList headers(raw);
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  setup(easy.get());
  return Perform(easy.get(), transfer, watch, method, url);
}

}  // namespace

Response Send(RequestKind kind, std::string_view address, int method, std::string_view body) {
  if (kind == RequestKind::kFetchPage) {
    if (address.empty()) return {};
    // A standard URL parser splits the address; only blanks and control bytes,
    // which no request line may hold, travel escaped.
    return Request(EscapeObject(address), "GET", kFetchPageAgent, static_cast<long>(CURL_HTTP_VERSION_1_0),
                   {"Accept: */*"}, [](CURL* easy) { curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L); });
  }
  const bool post = method == kMethodPost;
  return Request(
      WireUrl(address), post ? "POST" : "GET", kWebRequestAgent, static_cast<long>(CURL_HTTP_VERSION_1_1),
      {"Accept: */*", "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded", "Expect:"},
      [post, body](CURL* easy) {
        if (post) {
          curl_easy_setopt(easy, CURLOPT_POST, 1L);
          curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
          curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        } else {
          curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
      });
}

std::string WebRequest(std::string_view address, int method, std::string_view body) {
  return Send(RequestKind::kWebRequest, address, method, body).body;
}

std::string FetchPage(std::string_view address) { return Send(RequestKind::kFetchPage, address).body; }

}  // namespace vantrel::net
