/// @file
/// The real terminal as the PC's display, keyboard, clock and speaker, for full-screen use.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include <tarnvex/export.h>
#include <tarnvex/host/host.h>
#include <tarnvex/host/no_terminal.h>
#include <tarnvex/pc/memory.h>
#include <tarnvex/runtime/errors.h>

namespace tarnvex::pc {
class Machine;
}

namespace tarnvex::host {

/// Keys that arrive while a tone sounds cut it short and go into the keyboard buffer that the
/// last poll was given, so that buffer must live as long as the terminal is polled.
class TARNVEX_API Terminal : public Host {
 public:
  /// Opens the terminal on standard input/output: raw mode, alternate screen, signal
  /// handlers that restore the terminal on every end. Throws NoTerminal.
  static std::unique_ptr<Terminal> Open();
  /// Restores the terminal: normal screen, cursor shown, modes as they were.
  ~Terminal() override;

  /// The adapter the terminal can show: monochrome when it has no colours.
  virtual pc::Adapter adapter() const = 0;
};

/// A program's run on a machine with the terminal plugged in.
using FullScreenRun = std::function<runtime::ProgramResult(pc::Machine& machine, Terminal& term)>;

/// A full-screen program's whole run, for its main: opens the terminal, builds a machine for it
/// (the terminal's adapter, drives and printer from the environment), plugs the terminal in,
/// runs `run` and gives the terminal back; then writes the run's warnings and its message, if
/// any, to standard error, each on a line of its own after "`name`: ". Returns the run's exit
/// status, or 1 when there is no terminal to run on (the reason on standard error) or the run
/// threw (what it threw on standard error).
TARNVEX_API int RunFullScreen(std::string_view name, const FullScreenRun& run);
/// The same for a program `body` run in a session of its own under the run-time's rules
/// (runtime::RunProgram).
TARNVEX_API int RunFullScreen(std::string_view name, const std::function<void()>& body);

}  // namespace tarnvex::host
