/*
 * Raises one of three signals in the calling thread, picked by index.
 */
#include "send_end.h"

#include <csignal>

namespace vantrel::testing {

const int kEndKinds = 3;

bool SendEnd(int kind) {
  static const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  return std::raise(signals[kind]) == 0;
}

}  // namespace vantrel::testing
