#include "platform/end_signals.h"

#include "platform/end_signals_common.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace vantrel::platform {
namespace {

// A handler may only write a byte; a thread of its own reads it and hands the end over.
int endSignals[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char one = 1;
  (void)!::write(endSignals[1], &one, 1);
  errno = saved;
}

}  // namespace

bool CatchEndSignals() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, endSignals) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  // The reader starts with every signal blocked, so that none is ever handled on it.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  std::thread([] {
    char signal = 0;
    for (;;) {
      const ssize_t n = ::read(endSignals[0], &signal, 1);
      if (n == 1) detail::Ends().Signalled();
      if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
  }).detach();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  return true;
}

void OnEndSignal(std::function<void()> handler) { detail::Ends().Set(std::move(handler)); }

void EndProcessNow(int code) { ::_exit(code); }

}  // namespace vantrel::platform
