#pragma once

// The process's memory, the operating system's part of it.

#include <cstddef>

namespace vantrel::platform {

// The process's own memory that is resident (not shared, not backed by a
// file), as the system counts it without walking the heap; 0 when unknown.
std::size_t AnonymousResidentBytes();

// Gives what the process freed back to the system: the heap's free pages on
// Linux; on Windows the working set is trimmed.
void GiveBackFreedMemory();

}  // namespace vantrel::platform
