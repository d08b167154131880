#include "net/url.h"

#include "net/page_text.h"
#include "net/setting_value.h"

#include <algorithm>

namespace vantrel::net {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  // Only s is lowered, so prefix must be given in small letters.
  return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

}  // namespace

bool UrlIsSecure(std::string_view address) { return StartsWithNoCase(address, "https"); }

std::string UrlHost(std::string_view address, bool keepPort) {
  std::string text = Lower(address);
  // The added slash gives the host an end to be found by when the address has no path:
  // "example.com" becomes "example.com/".
  if (text.empty() || text.back() != '/') text.push_back('/');
  std::string marker;
  if (text.rfind("https://", 0) == 0) {
    marker = "https://";
  } else {
    marker = "http://";
    if (text.find("http://") == std::string::npos) text.insert(0, marker);
  }
  std::string host = TextBetween(text, marker, "/");
  if (!keepPort) {
    const auto colon = host.find(':');
    if (colon != std::string::npos) host.erase(colon);
  }
  return host;
}

namespace {

// The port of a host as UrlHost gives it with its port: the number after its
// last ":", else the scheme's.
int PortOf(const std::string& hostAndPort, bool secure) {
  const auto colon = hostAndPort.rfind(':');
  if (colon != std::string::npos) return IntValue(std::string_view(hostAndPort).substr(colon + 1));
  return secure ? 443 : 80;
}

// UrlObject of `address`, given the address in small letters and its host without the port.
std::string ObjectOf(std::string_view address, const std::string& lower, const std::string& host) {
  std::size_t start = 0;
  if (lower.rfind("http://", 0) == 0) {
    start = 7;
  } else if (lower.rfind("https://", 0) == 0) {
    start = 8;
  }
  std::size_t from = start;
  if (!host.empty()) {
    const auto at = lower.find(host, start);
    if (at != std::string::npos) from = at + host.size();
  }
  const auto slash = address.find('/', from);
  if (slash == std::string_view::npos) return "/";
  return std::string(address.substr(slash));
}

}  // namespace

int UrlPort(std::string_view address) { return PortOf(UrlHost(address, true), UrlIsSecure(address)); }

std::string UrlObject(std::string_view address) { return ObjectOf(address, Lower(address), UrlHost(address, false)); }

// One reading of the address for its scheme, host, port and path: each list line and each
// request is split so, and a list is ten thousand lines long.
Address SplitAddress(std::string_view address) {
  Address a;
  a.secure = UrlIsSecure(address);
  std::string hostAndPort = UrlHost(address, true);
  a.port = PortOf(hostAndPort, a.secure);
  hostAndPort.erase(std::min(hostAndPort.find(':'), hostAndPort.size()));
  a.host = std::move(hostAndPort);
  a.object = ObjectOf(address, Lower(address), a.host);
  return a;
}

std::string QueryValue(std::string_view address, std::string_view key) {
  const std::size_t query = address.find('?');
  if (query == std::string_view::npos) return {};
  std::string_view rest = address.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    // The strict size test makes sure there is a character after the key to compare with "=". Key
    // "a" thus skips "ab=1", and the first of several equal keys wins.
    if (piece.size() > key.size() && piece.substr(0, key.size()) == key && piece[key.size()] == '=')
      return std::string(piece.substr(key.size() + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

bool IsPlainAddress(std::string_view address) {
  std::size_t i = 0;
  if (StartsWithNoCase(address, "http://")) {
    i = 7;
  } else if (StartsWithNoCase(address, "https://")) {
    i = 8;
  } else {
    return false;
  }
  const std::size_t hostStart = i;
  auto hostChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
  };
  while (i < address.size() && hostChar(address[i])) ++i;
  if (i == hostStart) return false;
  if (i < address.size() && address[i] == ':') {
    const std::size_t portStart = ++i;
    while (i < address.size() && address[i] >= '0' && address[i] <= '9') ++i;
    if (i == portStart || i - portStart > 5) return false;
  }
  return i == address.size() || address[i] == '/';
}

}  // namespace vantrel::net
