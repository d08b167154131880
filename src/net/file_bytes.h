#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace vantrel::net {

// How bytes reach a file descriptor: ::write, or a test's stand-in. Returns
// what write(2) returns.
using FileWriter = std::function<long(int fd, const char* data, std::size_t size)>;

// Writes every byte, going on after a short write and an interrupted call.
// Returns 0, or the error that stopped it; a write that takes nothing while
// bytes remain stops it with ENOSPC (a full disk says so that way).
int WriteAll(int fd, std::string_view bytes, const FileWriter& writer = {});

}  // namespace vantrel::net
