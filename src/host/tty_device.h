// The terminal on standard input and output: raw mode, size, reading and writing.
#pragma once

#include <termios.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <tarnvex/host/no_terminal.h>

namespace tarnvex::host {

struct TermSize {
  int rows = 0;
  int columns = 0;
};

// Owns the terminal's modes while the program runs. Input is read with poll() and read()
// only: standard input's file description is shared with the shell, so its flags are never
// changed.
class TtyDevice {
 public:
  // The terminal behind `in_fd` and `out_fd`. Throws NoTerminal when either is not one.
  TtyDevice(int in_fd = 0, int out_fd = 1);
  // Puts the modes back if they were changed.
  ~TtyDevice();
  TtyDevice(const TtyDevice&) = delete;
  TtyDevice& operator=(const TtyDevice&) = delete;

  // Raw input: no line editing, no echo, no flow control, CR arrives as CR, no output
  // processing; Ctrl+C, Ctrl+\ and Ctrl+Z still raise their signals. Reads never wait.
  // Started in the background, the process first waits, stopped, until it is brought to the
  // foreground; where nothing could bring it there (an orphaned process group, SIGTTOU
  // ignored) it throws NoTerminal.
  void EnterRaw();
  // Puts the saved modes back once our output has reached the terminal. Input that has not
  // been read stays for whoever reads the terminal next (the shell). In the background it
  // leaves the terminal alone, and never stops the process.
  void RestoreModes();
  // Whether the process's group is the terminal's foreground group, or the terminal is not
  // the process's controlling terminal (then no job control applies).
  bool InForeground() const;

  const termios& saved() const { return saved_; }
  const termios& raw() const { return raw_; }
  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }
  // The window size, or 0x0 when the terminal does not tell.
  TermSize Size() const;

  // Writes everything, waiting while the terminal is busy. False when it has gone away.
  bool WriteAll(std::string_view bytes) const;
  // Appends what has arrived, at most `max` bytes, without waiting. False when the terminal
  // has hung up (end of input, or an I/O error).
  bool ReadAvailable(std::string& out, size_t max = SIZE_MAX) const;

 private:
  int in_fd_;
  int out_fd_;
  termios saved_{};
  termios raw_{};
  bool raw_on_ = false;
};

}  // namespace tarnvex::host
