#pragma once

#include <string_view>

namespace vantrel::net {

// Integer value of a setting (UTF-8): full-width characters folded to their
// single-byte forms, leading blanks skipped, an optional sign and the digits
// up to the first other character; 0 without leading digits. Saturates at the
// limits of a 32-bit integer.
int IntValue(std::string_view text);

}  // namespace vantrel::net
