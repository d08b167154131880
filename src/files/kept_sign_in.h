#pragma once

#include "net/browser_cookies.h"
#include "net/cookie_store.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::files {

// Whether a cookie of `domain` goes to the forum at `forumHost`: the
// forum's own, and a parent domain's that the browser sends there too.
// Hosts compare without regard to case.
bool IsForumCookie(std::string_view domain, bool includeSubdomains, std::string_view forumHost);
// The forum's sign-in cookie: the forum names it "auth", after a prefix of its own.
bool IsSignInCookie(std::string_view name);

// What the browser kept on disk of the sign-in at one forum, as a run
// without the window takes it (the browser keeps its cookies only when
// 自动登录 was ticked at the sign-in).
struct KeptSignIn {
  enum class State {
    kUsable,      // the forum's cookies, to send as the window's requests do
    kNoneKept,    // no browser profile, or no cookie of the forum in it
    kExpired,     // the sign-in's cookies are past their expiry
    kEncrypted,   // the browser keeps them encrypted, where they cannot be read
    kUnreadable,  // the browser's cookie file is there and cannot be read
  };
  State state = State::kNoneKept;
  std::vector<net::Cookie> cookies;  // kUsable: the forum's cookies
  int expired = 0;                   // of the forum's cookies
  int encrypted = 0;
  std::string error;  // kUnreadable: why
};
KeptSignIn ForumSignIn(const net::KeptCookies& kept, std::string_view forumHost);

}  // namespace vantrel::files
