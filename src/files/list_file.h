#pragma once

#include "platform/files.h"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::files {

// Files of the thread-address list: the scratch copy of the built-in list and
// an imported list.

// Tests give a writer that fails as a full disk does.
using FileWriter = platform::FileWriter;

// Replaces the file whole and at once: the bytes go to a new file beside it
// (never through a symbolic link, readable by the owner only), which then
// takes the file's name. On any failure the old file stays as it was and the
// answer says what went wrong; empty on success.
std::string WriteListFile(const std::string& path, std::string_view bytes, const FileWriter& writer = {});

// The file's bytes; empty when it cannot be read.
std::string ReadListFile(const std::string& path);

}  // namespace vantrel::files
