// Async-signal-safe restore of the terminal and clean-up of unfinished output files.
#include "host/signal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "pc/signals_held.h"
#include "runtime/pending_files.h"

namespace tarnvex::host {

namespace {

constexpr size_t kMaxBytes = 512;
constexpr int kFatal[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGXFSZ,
                          SIGXCPU, SIGABRT, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};

// Everything the handlers touch; plain data, written before they are installed.
struct State {
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t with_terminal = 0;  // a full-screen program
  volatile sig_atomic_t held = 0;           // the terminal is in our modes right now
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t redraw = 0;
  volatile sig_atomic_t shaped = 0;  // leave_shaped is the one to write
  int mode_fd = -1;
  int write_fd = -1;
  termios saved{};
  termios raw{};
  char leave[kMaxBytes] = {};
  size_t leave_len = 0;
  char leave_shaped[kMaxBytes] = {};
  size_t leave_shaped_len = 0;
  char enter[kMaxBytes] = {};
  size_t enter_len = 0;
  int wake[2] = {-1, -1};
  struct sigaction previous[NSIG] = {};
  bool caught[NSIG] = {};
  stack_t old_stack{};
  std::terminate_handler old_terminate = nullptr;
};
State g;

alignas(16) char g_alt_stack[1 << 16];

void WriteSafely(const char* bytes, size_t len) {
  // Never block for long: a stalled terminal must not keep a dying process alive.
  while (len > 0) {
    pollfd p{g.write_fd, POLLOUT, 0};
    if (poll(&p, 1, 200) <= 0 || (p.revents & POLLOUT) == 0) return;
    const ssize_t n = write(g.write_fd, bytes, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    len -= static_cast<size_t>(n);
  }
}

void Wake() {
  if (g.wake[1] < 0) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(g.wake[1], &byte, 1);
}

// Whether our process group has the terminal. Only then are its modes and screen ours to
// set: from the background, setting them stops the process (SIGTTOU), even inside a handler
// on its way out, and would upset the job that has the terminal now.
// A terminal that is not the controlling one has no job control, and is always ours.
bool InForeground() {
  const pid_t foreground = tcgetpgrp(g.mode_fd);
  return foreground < 0 || foreground == getpgrp();
}

void GiveBack() {
  if (g.with_terminal == 0 || g.held == 0) return;
  g.held = 0;
  // In the background the terminal is left as it is: whoever has it set its own modes.
  const pc::SignalsHeld held(SIGTTOU);
  if (!InForeground()) return;
  if (g.shaped != 0) {
    WriteSafely(g.leave_shaped, g.leave_shaped_len);
  } else {
    WriteSafely(g.leave, g.leave_len);
  }
  tcsetattr(g.mode_fd, TCSANOW, &g.saved);
}

void TakeAgain() {
  if (g.with_terminal == 0) return;
  const pc::SignalsHeld held(SIGTTOU);
  if (!InForeground()) return;
  tcsetattr(g.mode_fd, TCSANOW, &g.raw);
  WriteSafely(g.enter, g.enter_len);
  g.held = 1;
  g.redraw = 1;
  Wake();
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void OnFatal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  runtime::DiscardPendingFiles();
  GiveBack();
  sigaction(sig, &g.previous[sig], nullptr);
  const bool fault = sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL;
  if (fault && info != nullptr && info->si_code > 0) {
    // Raised by the processor: returning repeats the faulting instruction, which now meets
    // the previous action, and a core dump shows the real place.
    errno = saved_errno;
    return;
  }
  Unblock(sig);
  raise(sig);
  errno = saved_errno;  // the previous action did not end the process
}

void OnStop(int sig, siginfo_t*, void*) {
  const int saved_errno = errno;
  GiveBack();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  struct sigaction ours {};
  sigaction(sig, &dfl, &ours);
  Unblock(sig);
  raise(sig);  // stops here until continued
  sigaction(sig, &ours, nullptr);
  // Not stopped (an orphaned process group ignores the stop) or continued without SIGCONT
  // having taken the terminal back yet.
  if (g.held == 0) TakeAgain();
  errno = saved_errno;
}

void OnContinue(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  TakeAgain();
  errno = saved_errno;
}

void OnResize(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  g.resized = 1;
  Wake();
  errno = saved_errno;
}

void AtExit() { GiveBack(); }

void OnTerminate() {
  GiveBack();
  runtime::DiscardPendingFiles();
  if (g.old_terminate != nullptr) g.old_terminate();
  std::abort();
}

void Catch(int sig, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  // Respect an ignored signal (nohup, a background job of a script), as curses does.
  if (current.sa_handler == SIG_IGN && sig != SIGCONT && sig != SIGWINCH) return;
  struct sigaction sa {};
  sa.sa_sigaction = handler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | (sig == SIGWINCH || sig == SIGCONT ? SA_RESTART : 0);
  sigemptyset(&sa.sa_mask);
  for (int other : kFatal) sigaddset(&sa.sa_mask, other);
  sigaddset(&sa.sa_mask, SIGTSTP);
  sigdelset(&sa.sa_mask, sig);
  if (sigaction(sig, &sa, &g.previous[sig]) == 0) g.caught[sig] = true;
}

void CopyBytes(std::string_view from, char* to, size_t& len) {
  len = std::min(from.size(), kMaxBytes);
  std::memcpy(to, from.data(), len);
}

}  // namespace

SignalGuard::SignalGuard() { Install(false); }

SignalGuard::SignalGuard(const TerminalRestore& terminal) {
  if (g.installed != 0) return;
  g.mode_fd = terminal.mode_fd;
  g.write_fd = terminal.write_fd;
  g.saved = terminal.saved;
  g.raw = terminal.raw;
  CopyBytes(terminal.leave, g.leave, g.leave_len);
  CopyBytes(terminal.leave_shaped.empty() ? terminal.leave : terminal.leave_shaped, g.leave_shaped,
            g.leave_shaped_len);
  g.shaped = 0;
  CopyBytes(terminal.enter, g.enter, g.enter_len);
  Install(true);
}

void SignalGuard::Install(bool with_terminal) {
  if (g.installed != 0) return;
  active_ = true;
  g.installed = 1;
  g.resized = 0;
  g.redraw = 0;
  g.with_terminal = with_terminal ? 1 : 0;
  g.held = with_terminal ? 1 : 0;
  if (pipe2(g.wake, O_CLOEXEC | O_NONBLOCK) != 0) g.wake[0] = g.wake[1] = -1;

  stack_t alt{};
  alt.ss_sp = g_alt_stack;
  alt.ss_size = sizeof g_alt_stack;
  sigaltstack(&alt, &g.old_stack);

  for (int sig : kFatal) Catch(sig, OnFatal);
  if (with_terminal) {
    Catch(SIGTSTP, OnStop);
    Catch(SIGCONT, OnContinue);
    Catch(SIGWINCH, OnResize);
    static bool at_exit_registered = false;
    if (!at_exit_registered) {
      std::atexit(AtExit);  // a path that calls exit() without unwinding
      at_exit_registered = true;
    }
  }
  g.old_terminate = std::set_terminate(OnTerminate);
}

SignalGuard::~SignalGuard() {
  if (!active_) return;
  ReleaseTerminal();
  std::set_terminate(g.old_terminate);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (g.caught[sig]) sigaction(sig, &g.previous[sig], nullptr);
    g.caught[sig] = false;
  }
  sigaltstack(&g.old_stack, nullptr);
  for (int& fd : g.wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  g.with_terminal = 0;
  g.installed = 0;
}

int SignalGuard::wake_fd() const { return active_ ? g.wake[0] : -1; }

void SignalGuard::DrainWake() {
  if (!active_ || g.wake[0] < 0) return;
  char buffer[64];
  while (read(g.wake[0], buffer, sizeof buffer) > 0) {
  }
}

namespace {
bool Take(volatile sig_atomic_t& flag) {
  if (flag == 0) return false;
  flag = 0;
  return true;
}
}  // namespace

bool SignalGuard::TakeResized() { return active_ && Take(g.resized); }
bool SignalGuard::TakeRedraw() { return active_ && Take(g.redraw); }

void SignalGuard::ReleaseTerminal() {
  if (!active_) return;
  // No handler may run halfway through the ordinary restore.
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  GiveBack();
  g.with_terminal = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalGuard::AbandonTerminal() {
  if (!active_) return;
  sigset_t all, old;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old);
  g.held = 0;
  g.with_terminal = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

void SignalGuard::EndByHangUp() {
  AbandonTerminal();
  runtime::DiscardPendingFiles();
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

void SignalGuard::NoteShapeChanged() {
  if (active_) g.shaped = 1;
}

bool SignalGuard::TerminalHeld() { return g.held != 0 && g.with_terminal != 0; }

}  // namespace tarnvex::host
