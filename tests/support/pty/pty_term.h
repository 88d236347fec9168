// A program running in a pseudo-terminal, seen through a real terminal emulator (libvterm):
// the harness of the end-to-end tests, the host's terminal tests and the benchmarks.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct VTerm VTerm;
typedef struct VTermScreen VTermScreen;

namespace testing_support {

// Environment changes over the harness's own: TERM=xterm-256color, LC_ALL=C.UTF-8, and no
// ESCDELAY, COLORTERM, TARNVEX_PALETTE, COLUMNS or LINES from the test's environment. No
// value: the variable is removed.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct PtyOptions {
  std::vector<std::string> args;
  std::string dir;  // working directory; empty: the test's own
  EnvChanges env;
  int rows = 25;
  int columns = 80;
  // Signals the program starts with ignored (as under nohup); all others start as default.
  std::vector<int> ignored_signals;
};

// One cell as the emulator shows it. `fg` and `bg` are ANSI colour indexes (0-15): a colour
// sent as one of them, or sent exactly as one of the PC's sixteen colours (a 256-colour index
// or an RGB value) by the ANSI index that PC colour maps to; -1 is the terminal's default
// colour, -2 any other colour. `fg256`/`bg256` hold the 256-colour index as sent (0-255, -1
// when the colour was not sent that way); `fg_rgb`/`bg_rgb` an RGB value sent directly
// (0xRRGGBB, -1 when none).
struct PtyCell {
  char32_t glyph = 0;  // 0: nothing was ever written there
  int fg = -1;
  int bg = -1;
  int fg256 = -1;
  int bg256 = -1;
  long fg_rgb = -1;
  long bg_rgb = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};

// Starts `program` in a new pseudo-terminal and keeps an emulated screen of what it writes;
// replies the emulator makes (cursor reports) go back to the program. Rows and columns are
// 1-based, as on the PC. The program is killed, if still running, when this goes away.
class PtyTerm {
 public:
  explicit PtyTerm(const std::string& program, PtyOptions options = {});
  ~PtyTerm();
  PtyTerm(const PtyTerm&) = delete;
  PtyTerm& operator=(const PtyTerm&) = delete;

  using Clock = std::chrono::steady_clock;

  // Reads what the program wrote, waiting up to `wait` for the first bytes. Returns how
  // many bytes came.
  size_t Pump(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
  // Pumps until `done` holds. The failure shows `what` and the whole screen.
  ::testing::AssertionResult WaitFor(const std::function<bool()>& done,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(5),
                                     std::string_view what = "condition");
  // Pumps until the program has written nothing for `quiet` (at most `limit` in all).
  // Returns whether it went quiet.
  bool WaitQuiet(std::chrono::milliseconds quiet,
                 std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Sends bytes as if typed.
  void SendKeys(std::string_view bytes);
  // Shows bytes on the emulated screen as if another program (the shell) had written them.
  void Inject(std::string_view bytes);

  std::string Row(int row) const;  // the row's glyphs as UTF-8, all columns
  PtyCell Cell(int row, int column) const;
  bool Contains(std::string_view text) const;  // somewhere on one row
  bool Blank() const;                          // no glyph anywhere
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool CursorBlink() const { return cursor_blink_; }
  bool AltScreen() const { return alt_screen_; }
  int Bells() const { return bells_; }
  size_t OutputBytes() const { return output_bytes_; }
  // Every byte the program has written so far, as it came.
  const std::string& Output() const { return output_; }
  // When the last bytes were read, and when the program was started (the harness's clock).
  Clock::time_point LastOutputTime() const { return last_output_; }
  Clock::time_point StartTime() const { return started_; }
  // Every row plus maps of foreground and background indexes, for failure messages.
  std::string Dump() const;

  void Resize(int rows, int columns);
  void Kill(int sig);
  // Closes our side of the terminal: the program sees it hang up.
  void HangUp();
  // The exit status as waitpid reports it, once the program has ended within `timeout`;
  // its remaining output is read first.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  pid_t pid() const { return pid_; }
  int master_fd() const { return master_; }
  // The terminal's modes as the program left them.
  termios Modes() const;
  // Processor time (user + system) the program has used so far, in seconds: to the
  // nanosecond where the kernel keeps scheduler statistics, else in clock ticks. -1: unknown.
  double CpuSeconds() const;
  // How many times the program has been scheduled to run so far (each wake-up from a sleep
  // counts once); -1 when the kernel does not tell.
  long WakeUps() const;

 private:
  friend struct PtyHooks;

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int master_ = -1;
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  size_t output_bytes_ = 0;
  std::string output_;
  Clock::time_point started_;
  Clock::time_point last_output_;
  bool closed_ = false;  // the program's side is gone
  std::optional<int> status_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool cursor_blink_ = false;
  bool alt_screen_ = false;
  int bells_ = 0;
};

// A program run with standard input from /dev/null and its output in pipes.
struct PipedRun {
  int status = -1;  // as waitpid reports it; -1: killed after the timeout
  std::string out;
  std::string err;
};
PipedRun RunWithoutTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir = "", EnvChanges env = {},
                            std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Helpers for waitpid statuses in assertions.
std::string DescribeStatus(int status);

}  // namespace testing_support
