#pragma once

// The system's end signals, sent to this process as the system sends them:
// on Linux SIGTERM, SIGINT and SIGHUP; on Windows the console's Ctrl+C, to
// the console this process has.

namespace vantrel::testing {

extern const int kEndKinds;  // how many SendEnd knows
bool SendEnd(int kind);      // 0 <= kind < kEndKinds; false when it could not be sent

}  // namespace vantrel::testing
