// The cookies that reach the program from outside, on arbitrary bytes.
//
// An input that starts with "SQLite" is the browser's cookie file from an
// earlier run: it is written to a file and read as at start-up, and what it
// gives is handed to the cookie store as the browser bridge does. Any other
// input is an answer's Set-Cookie lines: its first line names the requested
// path, each further line is the value of one Set-Cookie header, and a
// loopback server answers a real request of the HTTP client with them.
//
// Nothing may crash or hang, and the store keeps what it shows: each cookie
// it lists can be removed by the fields it lists, and set again as it was.
// The listener hears each Set-Cookie value as it came, without its blanks in
// front and its line end, and no more of one answer than the client keeps.
#include "fuzz_support.h"
#include "loopback_server.h"
#include "net/browser_cookies.h"
#include "net/cookie_store.h"
#include "net/http.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

// The client keeps no more Set-Cookie lines of one answer than this.
constexpr std::size_t kKeptSetCookies = 64;
// The browser's clock counts microseconds from 1601-01-01.
constexpr int64_t kEpochOffsetSeconds = 11644473600LL;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_cookies: %s\n", what);
  std::abort();
}

fuzzing::LoopbackServer& Server() { return fuzzing::TargetServer(); }

bool HasControl(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

std::string Bare(const std::string& domain) { return !domain.empty() && domain[0] == '.' ? domain.substr(1) : domain; }

// An empty path is the root: a cookie set with "path=" goes with every request, as one with "/" does.
std::string Root(const std::string& path) { return path.empty() ? "/" : path; }

bool SameCookie(const net::Cookie& a, const net::Cookie& b) {
  return a.domain == b.domain && Root(a.path) == Root(b.path) && a.name == b.name && a.value == b.value &&
         a.expires == b.expires && a.secure == b.secure && a.httpOnly == b.httpOnly &&
         a.includeSubdomains == b.includeSubdomains;
}

bool Holds(const std::vector<net::Cookie>& all, const net::Cookie& c) {
  return std::any_of(all.begin(), all.end(), [&](const net::Cookie& x) { return SameCookie(x, c); });
}

bool HoldsKey(const std::vector<net::Cookie>& all, const net::Cookie& c) {
  return std::any_of(all.begin(), all.end(), [&](const net::Cookie& x) {
    return Bare(x.domain) == Bare(c.domain) && Root(x.path) == Root(c.path) && x.name == c.name;
  });
}

// A cookie that expires this soon may go while it is being looked at.
bool Lasting(const net::Cookie& c) { return c.expires == 0 || c.expires > std::time(nullptr) + 600; }

// What the store lists, looked at as its callers use it.
void CheckStore() {
  net::CookieStore& store = net::CookieStore::Instance();
  const std::vector<net::Cookie> held = store.All();
  for (const net::Cookie& c : held) {
    if (c.domain.empty()) Fail("a listed cookie without a domain");
  }
  for (const net::Cookie& c : held) {
    if (!Lasting(c)) continue;
    // As the browser bridge passes on a cookie the browser dropped.
    store.Remove(c.domain, c.path, c.name);
    if (HoldsKey(store.All(), c)) Fail("a listed cookie stays after its removal");
    // The store takes no cookie without a name, nor a field with a control byte, from anyone (a server may set one).
    if (c.name.empty() || HasControl(c.domain) || HasControl(c.path) || HasControl(c.name) || HasControl(c.value))
      continue;
    store.Set(c);
    if (!Holds(store.All(), c)) Fail("a listed cookie set again is not listed as it was");
  }
}

void SetCookieLines(const std::string& in) {
  std::vector<std::string> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = in.find('\n', start);
    lines.push_back(in.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The first line names the path, in the letters an address path holds without escapes.
  std::string path = "/";
  for (const char c : lines.front().substr(0, 64)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
        c == '_' || c == '-' || c == '~') {
      path += c;
    }
  }
  lines.erase(lines.begin());

  std::string head;
  for (const std::string& line : lines) head += "Set-Cookie: " + line + "\r\n";
  Server().SetAnswer(head, "ok");

  net::CookieStore& store = net::CookieStore::Instance();
  store.Clear();
  std::string heardUrl;
  std::vector<std::string> heard;
  store.SetListener([&](const std::string& url, const std::vector<std::string>& values) {
    heardUrl = url;
    heard = values;
  });
  const std::string address = Server().Base() + path;
  const net::Response r = net::Send(net::RequestKind::kWebRequest, address);
  store.SetListener(nullptr);
  Server().TakeRequests();

  if (heard.size() > kKeptSetCookies) Fail("more Set-Cookie values heard than the client keeps");
  if (!heard.empty() && heardUrl != net::WireUrl(address)) Fail("the values heard name another address");
  for (const std::string& v : heard) {
    if (!v.empty() && (v.front() == ' ' || v.front() == '\t')) Fail("a value heard starts with a blank");
    if (!v.empty() && (v.back() == '\r' || v.back() == '\n')) Fail("a value heard ends in a line end");
  }
  if (r.Completed()) {
    if (r.status != 200 || r.body != "ok") Fail("the answer did not come as sent");
    if (heard.size() != std::min(lines.size(), kKeptSetCookies)) Fail("not every Set-Cookie line was heard");
    for (std::size_t i = 0; i < heard.size(); ++i) {
      std::string want = lines[i];
      want.erase(0, want.find_first_not_of(" \t") == std::string::npos ? want.size() : want.find_first_not_of(" \t"));
      while (!want.empty() && want.back() == '\r') want.pop_back();
      if (heard[i] != want) Fail("a Set-Cookie value was heard otherwise than sent");
    }
  }
  CheckStore();
}

// Fields a browser writes for a cookie of a host: what the store must keep as it is.
bool Plain(const net::Cookie& c) {
  auto octets = [](const std::string& s, bool name) {
    return std::all_of(s.begin(), s.end(), [name](char ch) {
      const auto b = static_cast<unsigned char>(ch);
      return b > 0x20 && b < 0x7F && b != '"' && b != ',' && b != ';' && b != '\\' && !(name && b == '=');
    });
  };
  const bool host = !c.domain.empty() && std::all_of(c.domain.begin(), c.domain.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '-';
  }) && Bare(c.domain).find_first_not_of('.') != std::string::npos;
  return host && c.domain.size() <= 64 && c.path.size() <= 64 && c.path[0] == '/' && octets(c.path, false) &&
         c.name.size() <= 64 && octets(c.name, true) && c.name.rfind("__", 0) != 0 && c.value.size() <= 256 &&
         octets(c.value, false) && Lasting(c) && c.expires < 253402300800LL;  // before the year 10000
}

void BrowserFile(const std::string& in) {
  const std::string file = fuzzing::TemporaryFolder() + "/Cookies";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr || std::fwrite(in.data(), 1, in.size(), f) != in.size() || std::fclose(f) != 0)
    Fail("cannot write the cookie file");
  const int64_t now = std::time(nullptr);
  const net::KeptCookies kept = net::ReadBrowserCookies(file, now);
  std::remove(file.c_str());
  for (const char* side : {"-journal", "-wal", "-shm"}) std::remove((file + side).c_str());

  if (kept.encrypted < 0) Fail("a negative count of encrypted cookies");
  if (kept.expired < 0) Fail("a negative count of expired cookies");
  for (const net::Cookie& c : kept.cookies) {
    if (c.domain.empty() || c.name.empty() || c.path.empty()) Fail("a kept cookie without domain, name or path");
    if (c.expires <= now) Fail("a kept cookie past its expiry");
    if (c.includeSubdomains != (c.domain[0] == '.')) Fail("a kept cookie's subdomain flag disagrees with its domain");
    if (c.expires > INT64_MAX / 1000000 - kEpochOffsetSeconds) Fail("a kept expiry beyond the browser's clock");
  }
  // The bridge hands them to the store; what a browser would write comes back as it went in.
  net::CookieStore& store = net::CookieStore::Instance();
  store.Clear();
  for (const net::Cookie& c : kept.cookies) store.Set(c);
  const std::vector<net::Cookie> all = store.All();
  for (std::size_t i = 0; i < kept.cookies.size(); ++i) {
    const net::Cookie& c = kept.cookies[i];
    // A later cookie of the same name for the same host takes its place.
    const bool replaced =
        std::any_of(kept.cookies.begin() + static_cast<std::ptrdiff_t>(i) + 1, kept.cookies.end(),
                    [&](const net::Cookie& x) { return Bare(x.domain) == Bare(c.domain) && x.name == c.name; });
    if (!replaced && Plain(c) && !Holds(all, c)) Fail("a kept cookie is not in the store as it was");
  }
  CheckStore();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  if (in.rfind("SQLite", 0) == 0) {
    BrowserFile(in);
  } else {
    SetCookieLines(in);
  }
  return 0;
}
