// Signal handling for a program that owns the terminal: restore it on every way out.
#pragma once

#include <termios.h>

#include <string_view>

namespace tarnvex::host {

// What the handlers need to give the terminal back and to take it again; copied into
// fixed storage, so handlers neither allocate nor lock.
struct TerminalRestore {
  int mode_fd = -1;   // whose modes are saved and set (standard input)
  int write_fd = -1;  // where the bytes go (standard output)
  termios saved{};
  termios raw{};
  std::string_view leave;         // bytes that restore the screen and cursor
  std::string_view leave_shaped;  // the same, once the cursor's shape was changed
  std::string_view enter;         // bytes that take the screen again after a stop
};

// While it lives: SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and the crash signals (SEGV,
// BUS, FPE, ILL, ABRT) discard unfinished output files, restore the terminal and then end
// the process by the same signal, so its exit status tells the cause. SIGTSTP gives the
// terminal back before stopping, SIGCONT takes it again and asks for a redraw, SIGWINCH
// asks for a new size; both wake a poll() on wake_fd(). std::terminate and exit() restore
// the terminal too. Signals that were ignored when the guard was made stay ignored.
// One guard at a time: a second one made while another lives does nothing.
class SignalGuard {
 public:
  // Without a terminal: only the output files are looked after (a batch program).
  SignalGuard();
  explicit SignalGuard(const TerminalRestore& terminal);
  ~SignalGuard();
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

  // Readable after SIGWINCH or SIGCONT, until DrainWake().
  int wake_fd() const;
  void DrainWake();
  // True once for every resize since the last call.
  bool TakeResized();
  // True once after the terminal was taken back after a stop.
  bool TakeRedraw();

  // Restores the terminal now (the ordinary end); later signals leave it alone.
  void ReleaseTerminal();
  // The terminal has hung up: nothing is written to it or set on it any more, by signals
  // or by the ordinary end.
  void AbandonTerminal();
  // The terminal has hung up (end of input, a write that failed), with or without the SIGHUP
  // that normally ends the process: it may be ignored, or the terminal may not be the
  // process's controlling one. Abandons the terminal, discards unfinished output files and
  // ends the process as a hang-up does.
  [[noreturn]] void EndByHangUp();
  // The program changed the cursor's shape: giving the terminal back resets it.
  void NoteShapeChanged();
  // Whether the terminal is ours (raw, our screen) at this moment.
  static bool TerminalHeld();

 private:
  void Install(bool with_terminal);
  bool active_ = false;
};

}  // namespace tarnvex::host
