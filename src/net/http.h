#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::net {

enum class Method { kGet, kPost };

// What became of one request. `body` holds the bytes that arrived, whatever
// the status and also when the transfer broke off; `transport` is libcurl's
// result (0: the exchange ended normally), `status` the HTTP status of the
// last answer (0 when none came).
struct Response {
  std::string body;
  int transport = 0;
  long status = 0;
  std::string error;  // the transport failure in words; empty when transport is 0
  bool Completed() const { return transport == 0; }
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
