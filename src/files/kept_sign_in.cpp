#include "files/kept_sign_in.h"

#include <algorithm>
#include <cctype>

namespace vantrel::files {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool ForForum(const net::Cookie& c, std::string_view host) {
  return IsForumCookie(c.domain, c.includeSubdomains, host);
}

}  // namespace

bool IsForumCookie(std::string_view domain, bool includeSubdomains, std::string_view forumHost) {
  const bool dotted = !domain.empty() && domain.front() == '.';
  const std::string bare = Lower(dotted ? domain.substr(1) : domain);
  const std::string host = Lower(forumHost);
  if (bare.empty() || host.empty()) return false;
  if (bare == host) return true;
  // A domain cookie of a parent domain is the forum's too.
  return (includeSubdomains || dotted) && host.size() > bare.size() &&
         host.compare(host.size() - bare.size() - 1, std::string::npos, "." + bare) == 0;
}

bool IsSignInCookie(std::string_view name) {
  const std::string lower = Lower(name);
  return lower == "auth" || lower.ends_with("_auth");
}

KeptSignIn ForumSignIn(const net::KeptCookies& kept, std::string_view forumHost) {
  KeptSignIn out;
  for (const net::Cookie& c : kept.cookies)
    if (ForForum(c, forumHost)) out.cookies.push_back(c);
  auto signIn = [](const std::vector<net::Cookie>& list) {
    return std::any_of(list.begin(), list.end(), [](const net::Cookie& c) { return IsSignInCookie(c.name); });
  };
  std::vector<net::Cookie> encrypted;
  std::vector<net::Cookie> expired;
  for (const net::Cookie& c : kept.encryptedCookies)
    if (ForForum(c, forumHost)) encrypted.push_back(c);
  for (const net::Cookie& c : kept.expiredCookies)
    if (ForForum(c, forumHost)) expired.push_back(c);
  out.encrypted = static_cast<int>(encrypted.size());
  out.expired = static_cast<int>(expired.size());
  using State = KeptSignIn::State;
  // The sign-in cookie tells first; a forum that names it otherwise is left to its credit page.
  if (signIn(out.cookies)) {
    out.state = State::kUsable;
  } else if (signIn(encrypted)) {
    out.state = State::kEncrypted;
  } else if (signIn(expired)) {
    out.state = State::kExpired;
  } else if (!out.cookies.empty()) {
    out.state = State::kUsable;
  } else if (!encrypted.empty()) {
    out.state = State::kEncrypted;
  } else if (!expired.empty()) {
    out.state = State::kExpired;
  } else if (!kept.error.empty()) {
    out.state = State::kUnreadable;
    out.error = kept.error;
  }
  if (out.state != State::kUsable) out.cookies.clear();
  return out;
}

}  // namespace vantrel::files
