#pragma once

#include "net/url.h"

#include <optional>
#include <string>
#include <string_view>

namespace vantrel::forum {

// Where a forum lives: its scheme, host, port and folder. Forums often live
// under a folder of their host (https://example.com/bbs/); every page and
// call of the forum is the folder's, joined as Base() + "/forum.php...".
struct ForumAddress {
  bool secure = false;
  std::string host;    // small letters
  int port = 80;       // the scheme's default unless the address names another
  std::string folder;  // "" at the host's root, else its segments as written, "bbs" or "a/b"

  // "https://example.com/bbs": no final "/", so that base + "/path" never makes "//".
  std::string Base() const;
  // "https://example.com/bbs/": as the user's settings keep it, with one final "/".
  std::string Kept() const;
  // "example.com/bbs", "example.com:8080": the forum as the reply record names it
  // (ForumKeyOf of any of its pages gives the same).
  std::string Key() const;

  bool operator==(const ForumAddress&) const = default;
};

// The forum a user typed or pasted: "http://" or "https://", a host, an
// optional port and an optional folder. A page of the forum (a last segment
// ending in ".php" or ".html") is cut back to its folder, and a query or a
// fragment is dropped; any other last segment is a folder ("…/bbs" is the
// folder bbs). Anything else is refused: nothing, and `why` says what is
// wrong, in the user's words.
std::optional<ForumAddress> ParseForumAddress(std::string_view text, std::string* why = nullptr);

// The forum of an address of one of its pages (a thread's, a board's), as
// ForumAddress::Key gives it: host in small letters, ":port" only when it is
// not the scheme's default, then "/" and the folder when there is one. The
// folder is the path up to its last "/": whatever follows is the page. The
// same forum under http and https, or under another page, is one key.
std::string ForumKeyOf(std::string_view pageAddress);
// The same of an address already split.
std::string ForumKeyOf(const net::Address& split);
// The same of a forum's base address (ForumAddress::Base, no final "/").
std::string ForumKeyOfBase(std::string_view base);

}  // namespace vantrel::forum
