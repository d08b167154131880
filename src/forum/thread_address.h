#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::forum {

// A thread as the forum knows it, read once from an address (a line of the
// thread list): the forum's host and port, and the thread number. The same
// thread under another page or order of the address is the same thread.
struct ThreadAddress {
  std::string host;  // small letters, with ":port" when the address names one
  int port = 80;     // the port the address goes to
  std::string tid;   // the thread number: digits

  // The thread an address names: its "tid=" query key (after "?" or "&"),
  // or the N of "thread-N-" in its path; nothing when it names none.
  static std::optional<ThreadAddress> Parse(std::string_view address);

  auto operator<=>(const ThreadAddress&) const = default;
};

}  // namespace vantrel::forum
