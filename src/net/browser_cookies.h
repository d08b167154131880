#pragma once

#include "net/cookie_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::net {

// What the embedded browser kept on disk from an earlier run: its cookie
// database in the profile folder holds the cookies that carry an expiry.
// Read-only; cookies past their expiry, and any the browser stored
// encrypted, are left out and counted.
struct KeptCookies {
  std::vector<Cookie> cookies;
  int encrypted = 0;  // left out: their values cannot be read here
  int expired = 0;    // left out: past their expiry, a sign-in that has lapsed
  // The cookies left out, each without its value: whose they were tells
  // whether a forum's sign-in is among them.
  std::vector<Cookie> encryptedCookies;
  std::vector<Cookie> expiredCookies;
  std::string error;  // the database is there but could not be read
};

// `databaseFile` is a UTF-8 path; `now` in seconds since the epoch. A file
// that is not there is a first start: no cookies and no error.
KeptCookies ReadBrowserCookies(const std::string& databaseFile, int64_t now);

}  // namespace vantrel::net
