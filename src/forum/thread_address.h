#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::forum {

// A thread as the forum knows it, read once from an address (a line of the
// thread list): the forum (host, port and folder) and the thread number. The
// same thread under another page, order or form of the address
// (forum.php?mod=viewthread&tid=N, thread-N-P-Q.html) is the same thread.
struct ThreadAddress {
  std::string host;   // small letters, with ":port" when the address names one
  int port = 80;      // the port the address goes to
  std::string tid;    // the thread number: digits
  std::string forum;  // the forum it belongs to, as ForumKeyOf names it

  // The thread an address names: its "tid=" query key (after "?" or "&"),
  // or the N of "thread-N-" in its path; nothing when it names none.
  static std::optional<ThreadAddress> Parse(std::string_view address);

  auto operator<=>(const ThreadAddress&) const = default;
};

}  // namespace vantrel::forum
