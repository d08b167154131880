#pragma once

#include "forum/result.h"
#include "net/http.h"

#include <optional>
#include <string_view>

namespace vantrel::forum {

// The forum in trouble, as a request's response and its page (as text,
// UTF-8) show it: nothing answered at all (kUnreachable, in the transport's
// words), or a page of the engine's own about its trouble in place of the one
// asked for (kForumError); nothing when the forum answered as it does.
// The engine's "System Error" page for a refused form hash is no trouble:
// it is the forum's answer to the form (ClassifyAnswerSituation reads it).
std::optional<Why> TroubleOf(const net::Response& response, std::string_view pageUtf8);

// Why a response gives an operation no value: the forum's trouble, else a
// request that did not complete, else the answer's status.
Why WhyOf(const net::Response& response, std::string_view pageUtf8);

// A request that did not complete, and is not the forum's trouble: kFailed, in the transport's words.
Why FailedRequest(const net::Response& response);
// An answer whose status gives the operation nothing: kStatus, "HTTP " and the status.
Why StatusAnswer(const net::Response& response);

// The seconds of a Retry-After header ("120"; a date is not read); 0 for none.
int RetryAfterSeconds(std::string_view header);

}  // namespace vantrel::forum
