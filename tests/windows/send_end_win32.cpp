#include "send_end.h"

#include <windows.h>

namespace vantrel::testing {

// Ctrl+C alone: Wine generates no Ctrl+Break (the call fails there).
const int kEndKinds = 1;

bool SendEnd(int) { return ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; }

}  // namespace vantrel::testing
