#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef void CURLSH;

namespace vantrel::net {

struct Cookie {
  std::string domain;  // host, or ".host" when sent to subdomains too
  std::string path = "/";
  std::string name;
  std::string value;
  int64_t expires = 0;  // seconds since the epoch; 0 = session cookie
  bool secure = false;
  bool httpOnly = false;
  bool includeSubdomains = false;
};

// Cookies that an answer set: the address that answered and the value of each
// Set-Cookie header line, in order.
using CookiesReceived = std::function<void(const std::string& url, const std::vector<std::string>& setCookies)>;

// The one cookie store of the process, shared by every request and by the
// embedded browser. Safe across threads.
class CookieStore {
 public:
  static CookieStore& Instance();

  std::vector<Cookie> All() const;
  void Set(const Cookie& cookie);
  void Remove(const std::string& domain, const std::string& path, const std::string& name);
  void Clear();

  // One listener at a time; called on the thread that made the request, after
  // the store has taken the cookies.
  void SetListener(CookiesReceived listener);
  void NotifyReceived(const std::string& url, const std::vector<std::string>& setCookies) const;

  CURLSH* Share() const { return share_; }

 private:
  CookieStore();
  ~CookieStore() = default;
  CURLSH* share_;
};

}  // namespace vantrel::net
