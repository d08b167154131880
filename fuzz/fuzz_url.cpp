// Address splitting on arbitrary bytes: no crash, and the object name is a tail of the address.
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
  if (object != "/" && (address.size() < object.size() ||
                        address.compare(address.size() - object.size(), object.size(), object) != 0)) {
    std::abort();
  }
  const std::string wire = WireUrl(address);
  for (unsigned char c : wire) {
    if (c <= 0x20 || c == 0x7F) std::abort();
  }
  return 0;
}
