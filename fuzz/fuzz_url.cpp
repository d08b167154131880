// Address splitting on arbitrary bytes: no crash, the object name is a tail of
// the address, and a plain address's host is the one its text names.
#include "net/http.h"
#include "net/url.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace vantrel::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string address(reinterpret_cast<const char*>(data), size);
  const std::string host = UrlHost(address, false);
  const std::string withPort = UrlHost(address, true);
  if (withPort.rfind(host, 0) != 0) std::abort();
  (void)UrlPort(address);
  const std::string object = UrlObject(address);
  if (object.empty() || object[0] != '/') std::abort();
  if (object != "/" &&
      (address.size() < object.size() || address.compare(address.size() - object.size(), object.size(), object) != 0)) {
    std::abort();
  }
  // The object name goes on the request line: no blank or control byte may stay raw.
  // (A host holding one is refused by libcurl as a malformed address: an empty result.)
  const std::string wire = WireUrl(address);
  const std::string prefix =
      std::string(UrlIsSecure(address) ? "https://" : "http://") + host + ":" + std::to_string(UrlPort(address));
  if (wire.rfind(prefix, 0) != 0) std::abort();
  for (std::size_t i = prefix.size(); i < wire.size(); ++i) {
    const auto c = static_cast<unsigned char>(wire[i]);
    if (c <= 0x20 || c == 0x7F) std::abort();
  }
  // A redirect is judged only between plain addresses, whose host every reader
  // takes to be the text between the scheme and the port or the path.
  if (IsPlainAddress(address)) {
    const std::size_t start = address.find("://") + 3;
    std::string named = address.substr(start, address.find_first_of(":/", start) - start);
    for (char& c : named) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (SplitAddress(address).host != named || !RedirectStaysHome(address, address)) std::abort();
  } else if (RedirectStaysHome(address, address)) {
    std::abort();
  }
  return 0;
}
