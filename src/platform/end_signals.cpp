#include "platform/end_signals.h"

#include "platform/diagnostics.h"

#include <cstdio>
#include <string>
#include <thread>

namespace vantrel::platform {

void EndWithinLimit(int code) {
  OnEndSignal({});
  std::thread([code] {
    std::this_thread::sleep_for(kEndLimit);
    Diagnose("the end took more than " + std::to_string(kEndLimit.count()) + " s; ending now");
    std::fflush(nullptr);
    EndProcessNow(code);
  }).detach();
}

}  // namespace vantrel::platform
