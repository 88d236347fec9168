// termios handling, window size and the read and write loops of the terminal.
#include "host/tty_device.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "pc/signals_held.h"

namespace tarnvex::host {

TtyDevice::TtyDevice(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  if (isatty(in_fd_) == 0 || isatty(out_fd_) == 0) {
    throw NoTerminal("needs a terminal (standard input and output must be a terminal)");
  }
  if (tcgetattr(in_fd_, &saved_) != 0) {
    throw NoTerminal("needs a terminal (the terminal's modes cannot be read)");
  }
  raw_ = saved_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw_.c_lflag |= ISIG;
  raw_.c_cc[VMIN] = 0;
  raw_.c_cc[VTIME] = 0;
}

TtyDevice::~TtyDevice() { RestoreModes(); }

bool TtyDevice::InForeground() const {
  // A terminal that is not the controlling one (su -c, setsid) has no job control to obey.
  const pid_t foreground = tcgetpgrp(in_fd_);
  return foreground < 0 || foreground == getpgrp();
}

void TtyDevice::EnterRaw() {
  if (!InForeground()) {
    // Started in the background: setting the modes (here the ones it already has) makes
    // the kernel stop the process group with SIGTTOU until it is continued in the
    // foreground, as for any job that needs the terminal. The call comes back without that
    // when nothing would ever continue it (an orphaned group) or when SIGTTOU is ignored or
    // blocked; then the program refuses instead of drawing over the foreground job.
    tcsetattr(in_fd_, TCSANOW, &saved_);
    if (!InForeground()) {
      throw NoTerminal(
          "needs the terminal in the foreground: it was started in the background, or by a "
          "command that gives it a process group of its own (timeout: use timeout "
          "--foreground)");
    }
  }
  if (tcsetattr(in_fd_, TCSANOW, &raw_) == 0) raw_on_ = true;
}

void TtyDevice::RestoreModes() {
  if (!raw_on_) return;
  raw_on_ = false;
  // Put back only while the terminal is ours: from the background the call would stop the
  // process, and the job in the foreground has set its own modes.
  const pc::SignalsHeld held(SIGTTOU);
  if (!InForeground()) return;
  // Not TCSAFLUSH: keys typed after the program's last read belong to the shell.
  tcsetattr(in_fd_, TCSADRAIN, &saved_);
}

TermSize TtyDevice::Size() const {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 && ioctl(in_fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {ws.ws_row, ws.ws_col};
}

bool TtyDevice::WriteAll(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(out_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Someone else made the description non-blocking; wait for room instead of spinning.
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

bool TtyDevice::ReadAvailable(std::string& out, size_t max) const {
  char buffer[4096];
  while (max > 0) {
    pollfd p{in_fd_, POLLIN, 0};
    const int ready = poll(&p, 1, 0);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    if ((p.revents & POLLIN) == 0) return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0;
    const size_t want = std::min(max, sizeof buffer);
    const ssize_t n = read(in_fd_, buffer, want);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return (p.revents & POLLHUP) == 0;  // VMIN 0: nothing, unless hung up
    out.append(buffer, static_cast<size_t>(n));
    max -= static_cast<size_t>(n);
    if (static_cast<size_t>(n) < want) return true;
  }
  return true;
}

}  // namespace tarnvex::host
