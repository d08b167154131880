#pragma once

#include <string>
#include <string_view>

namespace vantrel::bot {

// Files of the thread-address list: the scratch copy of the built-in list and
// an imported list.

// Writes the file whole, created or truncated (never through a symbolic
// link, readable by the owner only), holding an exclusive lock while writing.
// False when the file could not be opened, locked or written.
bool WriteListFile(const std::string& path, std::string_view bytes);

// The file's bytes; empty when it cannot be read.
std::string ReadListFile(const std::string& path);

}  // namespace vantrel::bot
