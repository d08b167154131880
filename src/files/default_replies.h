#pragma once

#include <string>

namespace vantrel::files {

// The first-start reply texts: 40 short forum replies
// in UTF-8, joined by "\r\n" with no separator after the last line.
// Lines are posted exactly as they stand, trailing blanks included.
std::string DefaultReplyTexts();

}  // namespace vantrel::files
