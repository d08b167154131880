#include "forum/trouble.h"

#include "forum/answer.h"

namespace vantrel::forum {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// The page's title, between its <title> tags; empty without one.
std::string_view Title(std::string_view page) {
  const std::size_t open = page.find("<title>");
  if (open == kNpos) return {};
  const std::size_t from = open + 7;
  const std::size_t close = page.find("</title>", from);
  if (close == kNpos || close - from > 400) return {};
  return page.substr(from, close - from);
}

bool EndsWith(std::string_view text, std::string_view end) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '\t'))
    text.remove_suffix(1);
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

int RetryAfterSeconds(std::string_view header) {
  long long seconds = 0;
  if (header.empty()) return 0;
  for (const char c : header) {
    if (c < '0' || c > '9') return 0;
    seconds = seconds * 10 + (c - '0');
    if (seconds > 86400 * 365) return 86400 * 365;
  }
  return static_cast<int>(seconds);
}

Why FailedRequest(const net::Response& response) {
  Why why;
  why.kind = Why::Kind::kFailed;
  why.words = response.error.empty() ? "no answer" : response.error;
  why.retryAfterSeconds = RetryAfterSeconds(response.retryAfter);
  why.afterSending = response.sent;
  return why;
}

Why StatusAnswer(const net::Response& response) {
  Why why;
  why.kind = Why::Kind::kStatus;
  why.words = "HTTP " + std::to_string(response.status);
  why.retryAfterSeconds = RetryAfterSeconds(response.retryAfter);
  return why;
}

std::optional<Why> TroubleOf(const net::Response& response, std::string_view pageUtf8) {
  Why t;
  t.retryAfterSeconds = RetryAfterSeconds(response.retryAfter);
  if (response.NothingAnswered()) {
    t.kind = Why::Kind::kUnreachable;
    t.words = response.error.empty() ? "no answer" : response.error;
    t.afterSending = response.sent;
    return t;
  }
  const std::string_view title = Title(pageUtf8);
  if (EndsWith(title, "Database Error")) {
    t.kind = Why::Kind::kForumError;
    t.words = "Database Error";
    return t;
  }
  if (EndsWith(title, "System Error") &&
      ClassifyAnswerSituation(pageUtf8).situation != ReplySituation::kFormHashRefused) {
    t.kind = Why::Kind::kForumError;
    // The page's message follows its heading; its title and heading name only the kind of page.
    const std::size_t body = pageUtf8.find("<body");
    std::string_view rest = body == kNpos ? pageUtf8 : pageUtf8.substr(body);
    if (const std::size_t heading = rest.find("</h1>"); heading != kNpos) rest.remove_prefix(heading + 5);
    t.words = ForumWords(rest);
    if (t.words.empty()) t.words = "System Error";
    return t;
  }
  if (response.status >= 500 && response.status <= 599 &&
      ClassifyAnswerSituation(pageUtf8).situation != ReplySituation::kFormHashRefused) {
    t.kind = Why::Kind::kForumError;
    t.words = "HTTP " + std::to_string(response.status);
    return t;
  }
  return std::nullopt;
}

Why WhyOf(const net::Response& response, std::string_view pageUtf8) {
  if (std::optional<Why> trouble = TroubleOf(response, pageUtf8)) return *std::move(trouble);
  return response.Completed() ? StatusAnswer(response) : FailedRequest(response);
}

}  // namespace vantrel::forum
