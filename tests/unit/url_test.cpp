/*
 * Tests the functions that take an address apart, put it into the form that is sent, decide
 * whether a redirect may be followed, and read one value from a query. Each test is a table of
 * addresses with the expected results, and SCOPED_TRACE names the failing row. The functions get
 * plain strings and no connection is made.
 */
#include "net/url.h"
#include "net/http.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantrel::net;

TEST(AddressSplitting, Table) {
  struct Case {
    std::string address, host, hostWithPort;
    int port;
    std::string object;
    bool secure;
  };
  const std::vector<Case> cases = {
      {"HTTP://WWW.Example.COM:8080/A/b?X=1", "www.example.com", "www.example.com:8080", 8080, "/A/b?X=1", false},
      {"https://h", "h", "h", 443, "/", true},
      {"http://h", "h", "h", 80, "/", false},
      {"h/x", "h", "h", 80, "/x", false},
      {"example.org/x", "example.org", "example.org", 80, "/x", false},
      // The host made of the letter h is found after the scheme, not inside it.
      {"http://h/path/h", "h", "h", 80, "/path/h", false},
      {"https://t.example:8443/forum.php?mod=post&inajax=1 ", "t.example", "t.example:8443", 8443,
       "/forum.php?mod=post&inajax=1 ", true},
      {"http://127.0.0.1:8780", "127.0.0.1", "127.0.0.1:8780", 8780, "/", false},
      {"HTTPS://Host/Path", "host", "host", 443, "/Path", true},
      {"http://x:/a", "x", "x:", 0, "/a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(UrlHost(c.address, false), c.host);
    EXPECT_EQ(UrlHost(c.address, true), c.hostWithPort);
    EXPECT_EQ(UrlPort(c.address), c.port);
    EXPECT_EQ(UrlObject(c.address), c.object);
    EXPECT_EQ(UrlIsSecure(c.address), c.secure);
  }
}

TEST(AddressSplitting, WireUrlEscapesBlanksAndControlBytesOnly) {
  EXPECT_EQ(WireUrl("http://127.0.0.1:81/forum.php?a=1&inajax=1 "), "http://127.0.0.1:81/forum.php?a=1&inajax=1%20");
  EXPECT_EQ(WireUrl("HTTPS://H/a b\tc%41"), "https://h:443/a%20b%09c%41");
  EXPECT_EQ(WireUrl("h/x"), "http://h:80/x");
}

// Hosts are compared without regard to case. Under the same scheme the port must match too, but a
// step from http to https may change it, as from 8080 to 8443. A target with user information, a
// backslash, a bracketed host or a port out of range is refused even where the rest looks alike:
// "[::1]" is turned down although both sides are equal.
TEST(AddressSplitting, RedirectsStayOnTheSameHost) {
  struct Case {
    const char* from;
    const char* to;
    bool follows;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8780/a", "http://127.0.0.1:8780/b?x=1", true},
      {"http://Forum.Example/a", "http://forum.example/b", true},
      {"http://forum.example/a", "https://forum.example/a", true},  // the upgrade to https
      {"http://forum.example:8080/a", "https://forum.example:8443/a", true},
      {"https://forum.example/a", "http://forum.example/a", false},   // no downgrade
      {"http://127.0.0.1:8780/a", "http://localhost:8780/a", false},  // another cookie host
      {"http://127.0.0.1:8780/a", "http://127.0.0.2:8780/a", false},
      {"http://forum.example/a", "http://evil.example/a", false},
      {"http://forum.example/a", "http://forum.example.evil.example/a", false},
      {"http://forum.example:8780/a", "http://forum.example:8781/a", false},  // another port, another server
      {"http://forum.example/a", "ftp://forum.example/a", false},
      {"http://forum.example/a", "not an address", false},
      // Whatever another reader might take for another host is refused.
      {"http://forum.example/a", "http://forum.example@evil.example/a", false},
      {"http://forum.example/a", "http://forum.example:80@evil.example/a", false},
      {"http://forum.example/a", "http://forum.example\\@evil.example/a", false},
      {"http://forum.example/a", "http://forum.example%2f@evil.example/a", false},
      {"http://[::1]:8780/a", "http://[::1]:8780/b", false},
      {"http://forum.example/a", "http://forum.example:99999999/a", false},
      {"http://forum.example/a", "http://forum.example?@evil.example/a", false},
      {"http://forum.example/a", "http://forum.example#@evil.example/a", false},
      {"HTTP://Forum.Example:8780/a", "http://forum.example:8780/b#top", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(RedirectStaysHome(c.from, c.to), c.follows);
  }
}

// The value ends at the next "&", and "%3D" inside it is left undecoded. A name has to match from
// its start, so "ptid=7" is passed over and "tid" gives 8. Further "=" signs in another parameter,
// as in "extra=page=1", do not disturb the search.
TEST(QueryValue, TheKeysOwnValueAsWritten) {
  const struct {
    const char* address;
    const char* key;
    const char* value;
  } cases[] = {
      {"forum.php?mod=post&fid=2&tid=2295529&extra=page=1", "tid", "2295529"},
      {"forum.php?mod=post&fid=2&tid=2295529", "fid", "2"},
      {"forum.php?mod=post&ptid=7&tid=8", "tid", "8"},  // a key that only ends in the name is another key
      {"forum.php?tid=&fid=2", "tid", ""},
      {"forum.php?extra=a%3Db&tid=9", "extra", "a%3Db"},
      {"forum.php/tid=5", "tid", ""},  // no query at all
      {"forum.php?tid", "tid", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " / " + c.key);
    EXPECT_EQ(QueryValue(c.address, c.key), c.value);
  }
}
