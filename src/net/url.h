#pragma once

#include <string>
#include <string_view>

namespace vantrel::net {

// Host part of an address, in small letters; without ":port" unless keepPort.
std::string UrlHost(std::string_view address, bool keepPort);
// The port: the number after the host's last ":", else 443 for https, else 80.
int UrlPort(std::string_view address);
// Path and query as written (case and trailing blanks kept); "/" when none.
std::string UrlObject(std::string_view address);
// True when the first five characters, lower-cased, are "https".
bool UrlIsSecure(std::string_view address);

}  // namespace vantrel::net
