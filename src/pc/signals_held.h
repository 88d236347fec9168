// Signals held back for the life of an object, around steps that must not be cut in two.
#pragma once

#include <pthread.h>

#include <csignal>

namespace tarnvex::pc {

// While it lives, the signals it holds wait; when it goes, the mask is as it was and a
// signal that came meanwhile is taken then. Safe to use in a signal handler.
class SignalsHeld {
 public:
  // Every catchable signal but those that report a fault of the program itself (blocking
  // those would hide a crash): a handler never finds the work half done.
  SignalsHeld() {
    sigset_t set;
    sigfillset(&set);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
      sigdelset(&set, sig);
    }
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  // `signal` alone (SIGTTOU, so a group that loses the terminal between a check and a call
  // is not stopped inside the call).
  explicit SignalsHeld(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace tarnvex::pc
