#pragma once

#include <string>
#include <string_view>

namespace vantrel::net {

// The one way the program splits an address: the scheme by its first five
// letters, the host in small letters, the port, and the object as written.
struct Address {
  bool secure = false;
  std::string host;
  int port = 80;
  std::string object;
};
Address SplitAddress(std::string_view address);

// True for "http://" or "https://" (any case), a host of ASCII letters,
// digits, dots and hyphens, an optional ":" and port digits, then "/" or the
// end: an address that reads the same whoever splits it.
bool IsPlainAddress(std::string_view address);

// Host part of an address, in small letters; without ":port" unless keepPort.
std::string UrlHost(std::string_view address, bool keepPort);
// The port: the number after the host's last ":", else 443 for https, else 80.
int UrlPort(std::string_view address);
// Path and query as written (case and trailing blanks kept); "/" when none.
std::string UrlObject(std::string_view address);
// True when the first five characters, lower-cased, are "https".
bool UrlIsSecure(std::string_view address);
// The value of a query key of an address ("key=value" after "?" or "&"), as
// written; empty when the address has none.
std::string QueryValue(std::string_view address, std::string_view key);

}  // namespace vantrel::net
