// SKELDRIN's run: the banner, the ranking and both bulletins, and its exit statuses.
#pragma once

namespace tarnvex::skeldrin {

// What the program returns to the shell. A failed run says which file was at fault, so a
// scheduler can tell a broken configuration from a full disk by the status alone.
enum ExitStatus : int {
  kSuccess = 0,
  kRunFailed = 1,           // a run-time error outside the three phases below
  kUsage = 2,               // an argument the program does not take
  kConfigurationError = 3,  // tarnvex.cnf missing or holding fewer than ten items
  kPlayerFileError = 4,     // player.dat unreadable, or a score that is no 32-bit whole number
  kBulletinError = 5,       // a bulletin that cannot be created or written
  kBulletinsLocked = 6,     // another run kept the bulletins' directories locked too long
  kOutputError = 7,         // standard output (the run's log) cannot be written
};

// The whole run, under runtime::RunProgram in a session. Ends through runtime::EndProgram
// with the status above: 0 after both bulletins are written; on any run-time error at once,
// with nothing shown, no bulletin replaced and the status of the phase it happened in. The
// error's one-line message (the file or value, and why) is the run's ProgramResult message,
// for the caller to report off the screen.
void Run();

}  // namespace tarnvex::skeldrin
