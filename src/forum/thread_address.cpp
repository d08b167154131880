#include "forum/thread_address.h"

#include "forum/forum_address.h"
#include "net/url.h"

namespace vantrel::forum {

namespace {

// The digits of a query key "tid=" (after "?" or "&"), or of "thread-N-" in the path.
std::string ThreadNumber(std::string_view object) {
  auto digitsAt = [&](std::size_t at) {
    std::size_t end = at;
    while (end < object.size() && object[end] >= '0' && object[end] <= '9') ++end;
    return std::string(object.substr(at, end - at));
  };
  for (std::size_t at = object.find("tid="); at != std::string_view::npos; at = object.find("tid=", at + 1)) {
    // The byte before must open a key: in "?ptid=7&tid=42" the match inside "ptid=" is passed over
    // and 42 is taken.
    if (at > 0 && (object[at - 1] == '?' || object[at - 1] == '&')) {
      std::string n = digitsAt(at + 4);
      if (!n.empty()) return n;
    }
  }
  if (const std::size_t at = object.find("thread-"); at != std::string_view::npos) {
    std::string n = digitsAt(at + 7);
    // The closing '-' is required: "thread-42-1-1.html" gives 42, "thread-42" nothing.
    if (!n.empty() && at + 7 + n.size() < object.size() && object[at + 7 + n.size()] == '-') return n;
  }
  return {};
}

}  // namespace

std::optional<ThreadAddress> ThreadAddress::Parse(std::string_view address) {
  // Split once: the thread list's ten thousand lines are each parsed so.
  const net::Address split = net::SplitAddress(address);
  std::string tid = ThreadNumber(split.object);
  if (tid.empty()) return std::nullopt;
  return ThreadAddress{net::UrlHost(address, true), split.port, std::move(tid), ForumKeyOf(split)};
}

}  // namespace vantrel::forum
