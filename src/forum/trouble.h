#pragma once

#include "net/http.h"

#include <string>
#include <string_view>

namespace vantrel::forum {

// A forum in trouble, as a request to it shows: no answer at all, or a page
// of the engine's own about its trouble in place of the one asked for.
struct ForumTrouble {
  enum class Kind {
    kNone,         // the forum answered as it does
    kUnreachable,  // nothing answered: refused, no such host, no secure connection, no answer in time
    kForumError,   // the forum answered that it is in trouble: `words` say how
  } kind = Kind::kNone;
  // kForumError: the engine's words ("Database Error", the System Error
  // page's message), or "HTTP " and the status of any other 5xx answer.
  std::string words;
  int retryAfterSeconds = 0;  // the forum's Retry-After in seconds; 0 when it gave none
  // kUnreachable: the request's bytes had gone out when its answer failed
  // to come (in time, or whole): a POST may have been taken all the same.
  bool afterSending = false;
  bool Any() const { return kind != Kind::kNone; }
};

// The trouble a request's response and its page (as text, UTF-8) show.
// The engine's "System Error" page for a refused form hash is no trouble:
// it is the forum's answer to the form (ClassifyAnswerSituation reads it).
ForumTrouble TroubleOf(const net::Response& response, std::string_view pageUtf8);

// The seconds of a Retry-After header ("120"; a date is not read); 0 for none.
int RetryAfterSeconds(std::string_view header);

}  // namespace vantrel::forum
