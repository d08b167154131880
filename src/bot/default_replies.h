#pragma once

#include <string>

namespace vantrel::bot {

// The initial content of the reply-text box `编辑框7`: 40 short forum replies
// in code page 936, joined by "\r\n" with no separator after the last line.
// Lines are posted exactly as they stand, trailing blanks included.
std::string DefaultReplyTexts();

}  // namespace vantrel::bot
