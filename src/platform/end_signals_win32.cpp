/*
 * Passes console events to the shared hand-over, which calls the handler on the thread Windows
 * made for the event.
 */
#include "platform/end_signals.h"

#include "platform/end_signals_common.h"

#include <windows.h>

#include <cstdlib>

namespace vantrel::platform {
namespace {

// Windows calls it on a thread of its own.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      detail::Ends().Signalled();
      // TRUE ends the search through further handlers; for Ctrl+C that keeps the default one from
      // ending the process.
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool CatchEndSignals() { return ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0; }

void OnEndSignal(std::function<void()> handler) { detail::Ends().Set(std::move(handler)); }

void EndProcessNow(int code) { std::_Exit(code); }

}  // namespace vantrel::platform
