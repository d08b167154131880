#pragma once

// The files users hold (an imported or kept thread list, the kept reply
// texts) and the built-in reply texts are code page 936 bytes; a text that
// holds a character code page 936 lacks is kept as UTF-8 behind a byte-order
// mark instead. The program reads and writes them through these two alone.

#include <string>
#include <string_view>

namespace vantrel::net {

// The file's text, up to its first zero byte, in UTF-8: after a UTF-8
// byte-order mark as UTF-8, else as code page 936.
std::string TextOfFile(std::string_view bytes);
// The bytes a file holds for a UTF-8 text: code page 936 when it reads back
// as the very text, else the byte-order mark and the UTF-8.
std::string FileBytesOf(std::string_view utf8);

}  // namespace vantrel::net
