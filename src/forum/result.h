#pragma once

#include <string>
#include <utility>
#include <variant>

namespace vantrel::forum {

// Why an operation on the forum gives no value. Whatever the forum answers
// for itself (a refusal, its words, a missing task, a signed-out page) is a
// value; this says only why there is none.
struct Why {
  enum class Kind {
    kUnreachable,  // nothing answered: refused, no such host, no secure connection, no answer in time
    kForumError,   // the forum's own page about its trouble in place of the one asked for
    kStatus,       // an answer whose HTTP status gives the operation nothing
    kFailed,       // the request failed otherwise: broken off, too large, a redirect refused, an empty answer
  };
  Kind kind = Kind::kFailed;
  // What a diagnostic line shows: the transport's reason, "HTTP " and the
  // status, or (kForumError) the engine's words ("Database Error", the System
  // Error page's message, or "HTTP " and the status of any other 5xx answer).
  std::string words;
  int retryAfterSeconds = 0;  // the forum's Retry-After in seconds; 0 when it gave none
  // kUnreachable and kFailed: the request's bytes had gone out when its
  // answer failed to come (in time, or whole): a POST may have been taken all the same.
  bool afterSending = false;

  // The forum in trouble, which a run waits out: nothing answered, or its error page.
  bool ForumInTrouble() const { return kind == Kind::kUnreachable || kind == Kind::kForumError; }
};

// What an operation on the forum gives: its value, or why there is none.
template <class T>
class Result {
 public:
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}
  Result(Why why) : held_(std::in_place_index<1>, std::move(why)) {}

  bool ok() const { return held_.index() == 0; }
  // The value; only when ok().
  const T& value() const& { return std::get<0>(held_); }
  T& value() & { return std::get<0>(held_); }
  T&& value() && { return std::get<0>(std::move(held_)); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  // Why there is no value; only when !ok().
  const Why& why() const { return std::get<1>(held_); }

 private:
  std::variant<T, Why> held_;
};

}  // namespace vantrel::forum
