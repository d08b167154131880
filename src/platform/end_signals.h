#pragma once

// The signals that end the program, and the end that cannot wait: the
// operating system's part of them.

#include <chrono>
#include <functional>

namespace vantrel::platform {

// From the start of main(): the end signals are caught from now on. On Linux
// SIGTERM (a session that ends, kill), SIGINT and SIGHUP; on Windows the
// console's Ctrl+C, Ctrl+Break and close, and the end of the session. False
// when they cannot be caught.
bool CatchEndSignals();

// Where the first end signal goes: `handler` runs once, never inside a
// signal handler: on a thread of the platform's own, or, for a signal caught
// before there was a handler, at once inside this call. It should only hand
// the end over to the program's event loop. An empty handler takes the place
// of the last one.
void OnEndSignal(std::function<void()> handler);

// Ends the process now with `code`, running nothing more (no destructor, no
// handler at exit): for an end that must not wait for anything.
[[noreturn]] void EndProcessNow(int code);

// How long a program's end may take, whatever still runs.
inline constexpr std::chrono::seconds kEndLimit{5};

// The program's end has begun: no later end signal is handed over, and
// kEndLimit from now the process ends with `code` (said in one line) if it
// has not ended by then. A program's end calls it first.
void EndWithinLimit(int code);

}  // namespace vantrel::platform
