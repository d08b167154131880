/*
 * Delivers at most one end signal, keeping one that arrives before there is a handler until Set
 * brings it. The handler runs with the mutex held, so it must not call Set or Signalled itself.
 */
#pragma once

// The hand-over of the first end signal, shared by the platforms' catchers.

#include <functional>
#include <mutex>

namespace vantrel::platform::detail {

class EndHandOver {
 public:
  void Set(std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
    if (pending_ && handler_) {
      pending_ = false;
      delivered_ = true;
      handler_();
    }
  }
  void Signalled() {
    std::lock_guard lock(mutex_);
    if (delivered_) return;
    if (handler_) {
      delivered_ = true;
      handler_();
    } else {
      pending_ = true;
    }
  }

 private:
  std::mutex mutex_;
  std::function<void()> handler_;
  bool pending_ = false;
  bool delivered_ = false;
};

inline EndHandOver& Ends() {
  static EndHandOver ends;
  return ends;
}

}  // namespace vantrel::platform::detail
