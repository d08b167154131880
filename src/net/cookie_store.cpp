/*
 * Keeps the process's cookies inside a libcurl share instead of a container of its own. All, Set,
 * Remove and Clear each attach a short-lived easy handle to that share and work through libcurl's
 * cookie list, whose records are lines of tab-separated fields. Remove finds its cookies through
 * All and overwrites them with expired ones. The listener lies outside the share, under its own
 * mutex.
 */
#include "net/cookie_store.h"

#include "net/curl_handle.h"

#include <array>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>

namespace vantrel::net {
namespace {

// One mutex for each kind of shared data, indexed by libcurl's own number for it, so cookie access
// does not wait for a DNS entry.
std::array<std::mutex, CURL_LOCK_DATA_LAST>& ShareLocks() {
  static std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  return locks;
}

// Shared and single access lock alike, since the unlock callback is not told which of them it
// ends.
void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { ShareLocks()[data].lock(); }
void UnlockShare(CURL*, curl_lock_data data, void*) { ShareLocks()[data].unlock(); }

std::mutex& ListenerMutex() {
  static std::mutex m;
  return m;
}
CookiesReceived& ListenerSlot() {
  static CookiesReceived listener;
  return listener;
}

// The cookies belong to the share, so they outlast the handle returned here.
EasyHandle StoreHandle(CURLSH* share) {
  EasyHandle easy = NewEasyHandle();
  if (easy) {
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, "");
  }
  return easy;
}

bool HasControlOrTab(const std::string& s) {
  // With a signed char, bytes above 0x7F would be negative and count as control characters, and
  // UTF-8 text would be turned away.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The expiry is a parameter of its own so that Remove can write the same cookie with a past time.
std::string NetscapeLine(const Cookie& c, int64_t expires) {
  std::string domain = c.domain;
  // The leading dot and the TRUE flag go together in a record, so either one brings the other:
  // "example.com" with includeSubdomains is written as ".example.com" and TRUE.
  const bool tail = c.includeSubdomains || (!domain.empty() && domain[0] == '.');
  if (tail && !domain.empty() && domain[0] != '.') domain = "." + domain;
  std::ostringstream line;
  line << (c.httpOnly ? "#HttpOnly_" : "") << domain << '\t' << (tail ? "TRUE" : "FALSE") << '\t'
       << (c.path.empty() ? "/" : c.path) << '\t' << (c.secure ? "TRUE" : "FALSE") << '\t' << expires << '\t' << c.name
       << '\t' << c.value;
  return line.str();
}

}  // namespace

CookieStore& CookieStore::Instance() {
  static CookieStore store;
  return store;
}

CookieStore::CookieStore() {
  EnsureCurlGlobal();
  share_ = curl_share_init();
  // libcurl does no locking of its own on a share; the callbacks are in place before any data is
  // shared.
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, LockShare);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, UnlockShare);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  // The forum's address and its TLS session, once learnt, serve every request.
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

std::vector<Cookie> CookieStore::All() const {
  std::vector<Cookie> out;
  EasyHandle easy = StoreHandle(share_);
  if (!easy) return out;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK) return out;
  for (curl_slist* item = list; item != nullptr; item = item->next) {
    std::string line = item->data;
    Cookie c;
    const std::string httpOnlyPrefix = "#HttpOnly_";
    // The prefix is cut before the split, or it would become part of the domain.
    if (line.rfind(httpOnlyPrefix, 0) == 0) {
      c.httpOnly = true;
      line.erase(0, httpOnlyPrefix.size());
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Six fields end in a tab and the rest of the line is the value, so an empty value still makes
    // a valid record; a line with fewer tabs is skipped.
    for (int k = 0; k < 6; ++k) {
      const auto tab = line.find('\t', start);
      if (tab == std::string::npos) break;
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    if (fields.size() != 6) continue;
    c.domain = fields[0];
    c.includeSubdomains = fields[1] == "TRUE";
    c.path = fields[2];
    c.secure = fields[3] == "TRUE";
    c.expires = std::stoll(fields[4].empty() ? "0" : fields[4]);
    c.name = fields[5];
    c.value = line.substr(start);
    // A removed cookie stays in the store as one that expired long ago until
    // the next request sweeps it out; it is not there any more.
    if (c.expires > 0 && c.expires < std::time(nullptr)) continue;
    out.push_back(std::move(c));
  }
  curl_slist_free_all(list);
  return out;
}

void CookieStore::Set(const Cookie& cookie) {
  // A tab or line break would split the record into other fields.
  if (cookie.domain.empty() || cookie.name.empty() || HasControlOrTab(cookie.domain) || HasControlOrTab(cookie.path) ||
      HasControlOrTab(cookie.name) || HasControlOrTab(cookie.value)) {
    return;
  }
  EasyHandle easy = StoreHandle(share_);
  if (!easy) return;
  const std::string line = NetscapeLine(cookie, cookie.expires);
  // libcurl parses the line during this call and stores the cookie in the share, so neither line
  // nor handle need live longer.
  curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
}

void CookieStore::Remove(const std::string& domain, const std::string& path, const std::string& name) {
  // An empty path is the root: the store keeps "path=" as written, and sends such a cookie everywhere.
  const std::string wantPath = path.empty() ? "/" : path;
  // All returns a copy, so the store may change during the loop. It goes on after a match, because
  // "example.com" and ".example.com" can each hold such a cookie.
  for (Cookie c : All()) {
    if (c.name != name || (c.path.empty() ? "/" : c.path) != wantPath) continue;
    const std::string bare = c.domain.size() > 0 && c.domain[0] == '.' ? c.domain.substr(1) : c.domain;
    const std::string want = domain.size() > 0 && domain[0] == '.' ? domain.substr(1) : domain;
    if (bare != want) continue;
    // A replacement that expired long ago takes the cookie's place and is
    // dropped by the store.
    EasyHandle easy = StoreHandle(share_);
    if (!easy) return;
    // A record's empty field would vanish; "//" names the same path to the store.
    if (c.path.empty()) c.path = "//";
    // The expiry is 1 and not 0, since 0 marks a session cookie, which would stay.
    const std::string line = NetscapeLine(c, 1);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.c_str());
  }
}

void CookieStore::Clear() {
  EasyHandle easy = StoreHandle(share_);
  // This erases the cookies only; the DNS entries and TLS sessions in the share remain.
  if (easy) curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

void CookieStore::SetListener(CookiesReceived listener) {
  std::lock_guard<std::mutex> lock(ListenerMutex());
  ListenerSlot() = std::move(listener);
}

void CookieStore::NotifyReceived(const std::string& url, const std::vector<std::string>& setCookies) const {
  CookiesReceived listener;
  {
    std::lock_guard<std::mutex> lock(ListenerMutex());
    // The listener is copied under the lock and called outside it, so it may call SetListener
    // without a deadlock. One that is replaced meanwhile can still get this call.
    listener = ListenerSlot();
  }
  if (listener && !setCookies.empty()) listener(url, setCookies);
}

}  // namespace vantrel::net
