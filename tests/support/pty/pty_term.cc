// The pseudo-terminal harness: forkpty, libvterm, and waiting on the screen.
#include "tests/support/pty/pty_term.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "host/cp437.h"

using namespace tarnvex;

// Starts a program on a pseudo-terminal, parses what it writes into a libvterm screen, and lets a
// test send it keys and wait for what the screen shows. Pump is where terminal output is read, so
// the screen follows the program just while a test pumps, mostly through WaitFor, WaitQuiet or
// WaitExit. Keys and libvterm's replies both go back through PtyHooks::Output. status_ is set once
// the program has been reaped and closed_ once there is nothing more to read, and the other
// methods go by these. RunWithoutTerminal is a separate path with pipes and no screen, sharing the
// environment and exec helpers.
extern char** environ;

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::vector<std::string> Environment(const EnvChanges& changes) {
  EnvChanges all = {
      {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"ESCDELAY", {}}, {"COLORTERM", {}},
      {"TARNVEX_PALETTE", {}},    {"COLUMNS", {}},       {"LINES", {}}};
  // The caller's changes come after the defaults and are applied in order, so a later entry for
  // the same name wins. An entry without a value removes the variable.
  all.insert(all.end(), changes.begin(), changes.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : all) {
    // The "=" keeps a name from matching a longer one: "LINES=" does not remove LINES_MAX.
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    if (value.has_value()) env.push_back(name + "=" + *value);
  }
  return env;
}

// The pointers refer into `strings`, which must stay alive and unchanged until execve. The closing
// null ends the array, as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// In the child, before exec: the program starts with default signal handling, whatever the
// test runner inherited (an ignored SIGINT in a background job would hide the behaviour),
// except for the signals the test asks to be ignored.
void ResetSignals(const std::vector<int>& ignored = {}) {
  for (int sig = 1; sig < NSIG; ++sig) {
    // The system does not let these two be changed.
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  for (int sig : ignored) signal(sig, SIG_IGN);
  // The mask of blocked signals survives exec just as ignored signals do, so it has to be cleared
  // too.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void Exec(const std::string& program, std::vector<char*>& argv,
                       std::vector<char*>& envp, const std::string& dir,
                       const std::vector<int>& ignored = {}) {
  // The directory changes before execve, so a relative program path is looked up from `dir`. A
  // failure here shows as exit status 126, a failed exec as 127. _exit leaves out the exit
  // handlers and buffered output copied from the test runner.
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
  ResetSignals(ignored);
  execve(program.c_str(), argv.data(), envp.data());
  const char message[] = "exec failed\n";
  [[maybe_unused]] ssize_t n = write(2, message, sizeof message - 1);
  _exit(127);
}

// The PC's sixteen colours as exact RGB values and as the nearest 256-colour indexes, in
// the order of their ANSI indexes (0 black, 1 red, 2 green, 3 brown, 4 blue ...).
constexpr long kPcRgb[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                             0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                             0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
constexpr int kPc256[16] = {16,  124, 34, 130, 19, 127, 37, 248,
                            240, 203, 83, 227, 63, 207, 87, 231};

// -1 in a field means not given; all three stay -1 for the terminal's default colour. `ansi` is -2
// for a colour that matches none of the sixteen.
struct Colour {
  int ansi = -1;
  int index256 = -1;
  long rgb = -1;
};

// Keeps the form the program used beside the PC colour it stands for. Index 124 gives ansi 1 and
// index256 124; RGB AA,55,00 gives ansi 3 and rgb 0xAA5500; a plain index 1 gives ansi 1 alone.
Colour ColourOf(const VTermColor& colour, bool foreground) {
  Colour out;
  if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&colour)) return out;
  if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&colour)) return out;
  out.ansi = -2;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int idx = colour.indexed.idx;
    if (idx < 16) {
      out.ansi = idx;
      return out;
    }
    out.index256 = idx;
    for (int i = 0; i < 16; ++i) {
      if (kPc256[i] == idx) out.ansi = i;
    }
    return out;
  }
  out.rgb = long{colour.rgb.red} << 16 | long{colour.rgb.green} << 8 | long{colour.rgb.blue};
  for (int i = 0; i < 16; ++i) {
    if (kPcRgb[i] == out.rgb) out.ansi = i;
  }
  return out;
}

// One character per cell for Dump: '.' for the default, '?' for a colour outside the sixteen, 'a'
// for 10.
char MapChar(int index) {
  if (index == -1) return '.';
  if (index < 0 || index > 15) return '?';
  return "0123456789abcdef"[index];
}

// A descriptor that becomes readable when the process ends (-1 on kernels without them).
int PidFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Waits for `pid` to end, up to `timeout`; its status, or none.
std::optional<int> Reap(pid_t pid, int pidfd, milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    // Looked at before the clock, so even a zero timeout picks up a process that has already
    // ended.
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    if (left <= milliseconds(0)) return std::nullopt;
    pollfd p{pidfd, POLLIN, 0};
    // poll skips a negative descriptor, so without a pidfd this is a sleep of at most 10 ms
    // between checks.
    poll(&p, 1, static_cast<int>(std::min(left, milliseconds(10)).count()));
  }
}

}  // namespace

// Callbacks for libvterm's C interface; `user` is the PtyTerm given when they were registered.
struct PtyHooks {
  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* t = static_cast<PtyTerm*>(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN:
        t->alt_screen_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORVISIBLE:
        t->cursor_visible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        t->cursor_shape_ = value->number;
        break;
      case VTERM_PROP_CURSORBLINK:
        t->cursor_blink_ = value->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtyTerm*>(user)->bells_;
    return 1;
  }
  // The master is non-blocking, so a write may take part of the bytes or none; the loop goes on
  // until all are written or a real error comes. After HangUp master_ is -1 and the bytes are
  // dropped.
  static void Output(const char* bytes, size_t len, void* user) {
    auto* t = static_cast<PtyTerm*>(user);
    while (len > 0 && t->master_ >= 0) {
      const ssize_t n = write(t->master_, bytes, len);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      bytes += n;
      len -= static_cast<size_t>(n);
    }
  }
};

namespace {
// libvterm keeps the pointer to this table rather than a copy, so the table must outlive the
// terminals that use it.
const VTermScreenCallbacks kCallbacks = {
    .damage = nullptr,
    .moverect = nullptr,
    .movecursor = nullptr,
    .settermprop = PtyHooks::TermProp,
    .bell = PtyHooks::Bell,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};
}  // namespace

PtyTerm::PtyTerm(const std::string& program, PtyOptions options)
    : rows_(options.rows), columns_(options.columns) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // Without this, libvterm's screen layer has no second buffer for a program that switches to the
  // alternate screen.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_output_set_callback(vt_, PtyHooks::Output, this);

  std::vector<std::string> args = {program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = Environment(options.env);
  // Made before the fork, so the child hands finished arrays to execve instead of allocating
  // memory between fork and exec.
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows_);
  ws.ws_col = static_cast<unsigned short>(columns_);
  started_ = Clock::now();
  last_output_ = started_;
  // The size is passed along here, so the program's first query already sees it.
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) Exec(program, argv, envp, options.dir, options.ignored_signals);
  if (pid_ < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    closed_ = true;
    return;
  }
  // Non-blocking keeps a write from hanging on a full terminal. Close-on-exec keeps programs
  // started later from inheriting the master, which would hold the terminal open after HangUp.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pidfd_ = PidFd(pid_);
}

PtyTerm::~PtyTerm() {
  // Once status_ is set the process has been reaped and its number may belong to another, so it
  // must not be signalled. Otherwise the waitpid after the kill keeps a zombie from staying
  // behind.
  if (pid_ > 0 && !status_.has_value()) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
  if (pidfd_ >= 0) close(pidfd_);
  vterm_free(vt_);
}

// Waits up to `wait` for the first output, then drains what is there and returns the number of
// bytes read. Zero means silence for that long, or a closed terminal.
size_t PtyTerm::Pump(milliseconds wait) {
  if (master_ < 0 || closed_) return 0;
  size_t total = 0;
  char buffer[65536];
  int timeout = static_cast<int>(wait.count());
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout) <= 0) break;
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      last_output_ = Clock::now();
      // May call Output before it returns, as when the program has asked for the cursor position.
      vterm_input_write(vt_, buffer, static_cast<size_t>(n));
      output_.append(buffer, static_cast<size_t>(n));
      total += static_cast<size_t>(n);
      output_bytes_ += static_cast<size_t>(n);
      timeout = 0;  // take what else is there, without waiting again
      continue;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    closed_ = true;  // EIO: every descriptor of the program's side is closed
    break;
  }
  return total;
}

::testing::AssertionResult PtyTerm::WaitFor(const std::function<bool()>& done, milliseconds timeout,
                                            std::string_view what) {
  const auto end = Clock::now() + timeout;
  for (;;) {
    // Tested before the deadline, so a condition that already holds succeeds even with a zero
    // timeout.
    if (done()) return ::testing::AssertionSuccess();
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    if (left <= milliseconds(0)) break;
    if (closed_) {
      Pump();
      if (done()) return ::testing::AssertionSuccess();
      std::string status = "ended";
      // The terminal can close a moment before the process can be reaped; the short wait lets the
      // message say how it ended.
      if (const auto s = WaitExit(milliseconds(500))) status = DescribeStatus(*s);
      return ::testing::AssertionFailure() << "the program " << status << " before " << what << "\n"
                                           << Dump();
    }
    // Short slices, so a condition that does not depend on output is also checked again soon.
    Pump(std::min(left, milliseconds(20)));
  }
  return ::testing::AssertionFailure() << "timed out waiting for " << what << "\n" << Dump();
}

// Each Pump that brings output starts the quiet period afresh, and `limit` bounds a program that
// keeps writing. A closed terminal counts as quiet. False means the limit ran out first.
bool PtyTerm::WaitQuiet(milliseconds quiet, milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end && !closed_) {
    if (Pump(quiet) == 0) return true;
  }
  return closed_;
}

void PtyTerm::SendKeys(std::string_view bytes) {
  PtyHooks::Output(bytes.data(), bytes.size(), this);
}

// Puts bytes on the screen as if the program had written them; they are not added to output_ or
// its byte count.
void PtyTerm::Inject(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

// Row and column are 1-based, libvterm's are 0-based. Just the first code point is kept, without
// combining marks, and a cell with nothing in it has glyph 0, which Row shows as a space.
PtyCell PtyTerm::Cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  PtyCell out;
  out.glyph = cell.chars[0];
  const Colour fg = ColourOf(cell.fg, true);
  const Colour bg = ColourOf(cell.bg, false);
  out.fg = fg.ansi;
  out.bg = bg.ansi;
  out.fg256 = fg.index256;
  out.bg256 = bg.index256;
  out.fg_rgb = fg.rgb;
  out.bg_rgb = bg.rgb;
  out.bold = cell.attrs.bold != 0;
  out.underline = cell.attrs.underline != 0;
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  return out;
}

std::string PtyTerm::Row(int row) const {
  std::string out;
  for (int c = 1; c <= columns_; ++c) {
    const char32_t g = Cell(row, c).glyph;
    host::AppendCodePoint(out, g == 0 ? U' ' : g);
  }
  return out;
}

// Searches row by row, so text that wraps onto the next row is not found.
bool PtyTerm::Contains(std::string_view text) const {
  for (int r = 1; r <= rows_; ++r) {
    if (Row(r).find(text) != std::string::npos) return true;
  }
  return false;
}

// Looks at glyphs alone: a screen of coloured spaces is blank.
bool PtyTerm::Blank() const {
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c <= columns_; ++c) {
      const char32_t g = Cell(r, c).glyph;
      if (g != 0 && g != U' ') return false;
    }
  }
  return true;
}

int PtyTerm::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int PtyTerm::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::string PtyTerm::Dump() const {
  std::ostringstream out;
  out << "screen " << columns_ << "x" << rows_ << ", cursor " << CursorRow() << ","
      << CursorColumn() << (cursor_visible_ ? " shown" : " hidden")
      << (alt_screen_ ? ", alternate screen" : ", normal screen") << ", " << output_bytes_
      << " bytes read\n";
  for (int r = 1; r <= rows_; ++r) {
    out << (r < 10 ? " " : "") << r << " |" << Row(r) << "|\n";
  }
  out << "foreground/background ('.' default):\n";
  for (int r = 1; r <= rows_; ++r) {
    std::string fg, bg;
    for (int c = 1; c <= columns_; ++c) {
      const PtyCell cell = Cell(r, c);
      fg += MapChar(cell.fg);
      bg += MapChar(cell.bg);
    }
    out << (r < 10 ? " " : "") << r << " " << fg << "  " << bg << "\n";
  }
  return out.str();
}

// Both sizes change before the next Pump, so what the program redraws on SIGWINCH, which the ioctl
// raises, is parsed at the new size.
void PtyTerm::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &ws);
}

void PtyTerm::Kill(int sig) {
  if (pid_ > 0 && !status_.has_value()) kill(pid_, sig);
}

// Closing the master hangs up the program's terminal, as when a terminal window is closed. The -1
// keeps the destructor from closing the descriptor again, and closed_ stops Pump.
void PtyTerm::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  closed_ = true;
}

std::optional<int> PtyTerm::WaitExit(milliseconds timeout) {
  // A process can be reaped once, so the status is kept and later calls return it.
  if (status_.has_value()) return status_;
  const auto end = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = status;
      // What the program wrote last (its restore) may still wait in the terminal.
      while (Pump(milliseconds(20)) > 0) {
      }
      return status_;
    }
    const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
    if (left <= milliseconds(0)) return std::nullopt;
    // Keep reading, or a program blocked on a full terminal would never end.
    pollfd fds[2] = {{closed_ ? -1 : master_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    poll(fds, 2, static_cast<int>(std::min(left, milliseconds(10)).count()));
    Pump();
  }
}

// On Linux the master reports the settings of the program's side, so a test can see whether raw
// mode is on. They are all zero if the call fails, as after HangUp.
termios PtyTerm::Modes() const {
  termios modes{};
  tcgetattr(master_, &modes);
  return modes;
}

namespace {
// The three numbers of /proc/<pid>/schedstat: time on the processor (ns), time
// waiting to run (ns), times scheduled.
bool SchedStat(pid_t pid, long long (&fields)[3]) {
  const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  const int got = std::fscanf(f, "%lld %lld %lld", &fields[0], &fields[1], &fields[2]);
  std::fclose(f);
  // A partly read line counts as a failure, though `fields` may have changed by then.
  return got == 3;
}
}  // namespace

// A running total since the process started, so a test compares two readings; -1 when it cannot be
// read.
long PtyTerm::WakeUps() const {
  long long fields[3] = {};
  if (!SchedStat(pid_, fields)) return -1;
  return static_cast<long>(fields[2]);
}

double PtyTerm::CpuSeconds() const {
  long long sched[3] = {};
  // Nanoseconds, so 250,000,000 is 0.25 s. The stat file below is the fallback and counts in
  // coarser clock ticks.
  if (SchedStat(pid_, sched)) return static_cast<double>(sched[0]) / 1e9;
  const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1.0;
  char buffer[1024];
  const ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return -1.0;
  const std::string stat(buffer, static_cast<size_t>(n));
  // The program's name stands in parentheses and may itself hold spaces or ')', so counting fields
  // starts after the last one. The +2 steps over ") " to the state.
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  long long utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  // User and system time together: 20 + 5 ticks at 100 a second make 0.25 s.
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

PipedRun RunWithoutTerminal(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir, EnvChanges env_changes, milliseconds timeout) {
  PipedRun run;
  std::vector<std::string> all_args = {program};
  all_args.insert(all_args.end(), args.begin(), args.end());
  std::vector<std::string> env = Environment(env_changes);
  std::vector<char*> argv = Pointers(all_args);
  std::vector<char*> envp = Pointers(env);
  int out_pipe[2], err_pipe[2];
  // Close-on-exec drops the original pipe ends in the program; the copies dup2 makes on 1 and 2 do
  // not carry the flag and stay open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    setsid();  // no controlling terminal either
    Exec(program, argv, envp, dir);
  }
  // The parent must give up its write ends, or the reads below would not reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  const auto end = Clock::now() + timeout;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_pipes = 2;
  // Reads both pipes side by side, so a program that fills one while the other is idle does not
  // block. The 50 ms poll brings the loop back to the deadline.
  while (open_pipes > 0 && Clock::now() < end) {
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up also sets revents; the read then returns 0 and the pipe is closed. Setting fd to
      // -1 makes poll pass over it from then on.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) close(p.fd);
  }
  const int pidfd = PidFd(pid);
  const auto left =
      std::max(milliseconds(0), std::chrono::duration_cast<milliseconds>(end - Clock::now()));
  // The program gets what is left of the same timeout to end after closing its output. If it does
  // not, it is killed and reaped, and run.status keeps its initial value.
  if (const auto status = Reap(pid, pidfd, left)) {
    run.status = *status;
  } else {
    kill(pid, SIGKILL);
    int killed = 0;
    waitpid(pid, &killed, 0);
  }
  if (pidfd >= 0) close(pidfd);
  return run;
}

// Takes the raw value from waitpid, not an exit code: on Linux 256 reads "exited with status 1",
// and 9 names the signal SIGKILL.
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return std::string("was killed by ") + strsignal(WTERMSIG(status));
  }
  return "status " + std::to_string(status);
}

}  // namespace testing_support
