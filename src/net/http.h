#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::net {

enum class Method { kGet, kPost };

// Why a request did not end with an answer: the network layer's own words
// for what its HTTP stack reports.
enum class Failure {
  kNone,             // the exchange ended normally, whatever the status
  kRefused,          // nothing took the connection at that address
  kNoSuchHost,       // the host's name gives no address
  kTls,              // the secure connection could not be made or trusted
  kTimedOut,         // no connection, or no answer or no byte of it, in time
  kBrokenOff,        // the connection broke off before the answer was whole
  kTooLarge,         // the answer is larger than the limit
  kRedirectRefused,  // a redirect to another site, or too many of them
  kBadAddress,       // the address cannot be requested
  kOther,
};
// The failure's name, for diagnostics ("refused", "timed out", ...).
const char* FailureName(Failure failure);

// What became of one request. `body` holds the bytes that arrived, whatever
// the status and also when the transfer broke off; `status` is the HTTP
// status of the last answer (0 when none came).
struct Response {
  std::string body;
  Failure failure = Failure::kNone;
  long status = 0;
  std::string error;       // the failure in words; empty without one
  std::string retryAfter;  // the last answer's Retry-After header, as it came; empty without one
  // Some of the request went out on a connection: a POST that failed after
  // this may have reached the forum, one that failed before did not.
  bool sent = false;
  bool Completed() const { return failure == Failure::kNone; }
  // Nothing answered at all: refused, no such host, no secure connection, no
  // answer in time, or a connection that broke off before any answer.
  bool NothingAnswered() const;
};

// The two kinds of request the program makes.
enum class RequestKind {
  kWebRequest,  // HTTP/1.1 with the program's fixed header lines; GET or POST
  kFetchPage,   // a plain HTTP/1.0 GET
};

struct RequestOptions {
  Method method = Method::kGet;  // a page fetch is always a GET
  std::string_view body;
  // False: a request of the program's own, outside the user's session: it
  // neither sends nor keeps cookies.
  bool sharedCookies = true;
  // The whole request's deadline; 0 takes the transfer limits' total.
  std::chrono::milliseconds deadline{0};
};

// The one request routine. Every request connects directly (no proxy) and
// ends: by its answer, a transfer limit, or a failure. Redirects are followed
// only on the same host (http may become https there): a redirect elsewhere
// fails the request, so no body and no cookie goes to another site; a POST
// answered by 301, 302 or 303 goes on as a GET. A failure also writes one
// line to stderr: the method, the address without its query, the time taken
// and the reason.
Response Send(RequestKind kind, std::string_view address, const RequestOptions& options = {});

// Whether a request may follow a redirect from `from` to `to`: the same host,
// and the same scheme and port or the step from http to https.
bool RedirectStaysHome(std::string_view from, std::string_view to);

// Bounds on every request: the connection attempt, a transfer during which
// no byte arrives, the whole request, and the size of an answer's body.
struct TransferLimits {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds stall{30000};
  std::chrono::milliseconds total{30000};
  std::size_t maxBody = 8u << 20;
  long maxRedirects = 10;
};
void SetTransferLimits(const TransferLimits& limits);

// The address as libcurl accepts it: scheme, host and port, then the object
// name with blanks and control bytes sent as %XX.
std::string WireUrl(std::string_view address);

}  // namespace vantrel::net
