#pragma once

#include <string>
#include <string_view>

namespace vantrel::files {

// The built-in thread-address list: 10,234 viewthread addresses on
// `forumBase`, joined by "\r\n" with no separator after the last line. The
// list is generated from a fixed seed, so it is the same on every machine and
// in every run; it is ASCII as long as `forumBase` is.
std::string BuiltinThreadList(std::string_view forumBase);

}  // namespace vantrel::files
