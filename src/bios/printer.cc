// The printer device: appends each piece of output to its host file with one write.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include <tarnvex/pc/printer.h>

namespace tarnvex::pc {

Printer Printer::FromEnvironment() {
  const char* value = std::getenv("DOS_PRINTER");
  if (value == nullptr || *value == '\0') return Printer();
  return Printer(value);
}

namespace {

using Clock = std::chrono::steady_clock;

// Pauses until the sink is tried again: a short step, never past the deadline.
void PauseUntilRetry(Clock::time_point deadline) {
  constexpr auto kStep = std::chrono::milliseconds(10);
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return;
  std::this_thread::sleep_for(std::min<Clock::duration>(left, kStep));
}

}  // namespace

bool Printer::Send(Disk& disk, std::string_view bytes) {
  if (!path_) return false;
  const bool waits = (fault_ & kPrinterTimeout) == 0;
  const Clock::time_point deadline = Clock::now() + (waits ? wait_ : Clock::duration::zero());
  // Opened for each piece, so no descriptor is held between print jobs and another program
  // may read or rotate the file at any time. O_NOCTTY keeps a terminal device from becoming
  // the program's controlling terminal. O_NONBLOCK keeps the open of a FIFO without a reader
  // (ENXIO) and the writes to a full pipe or a busy device (EAGAIN) from waiting for good:
  // they are tried again until the deadline.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  DiskResult opened = disk.Open(*path_, kFlags, 0666);
  while (!opened.ok() && opened.error == ENXIO && Clock::now() < deadline) {
    PauseUntilRetry(deadline);
    opened = disk.Open(*path_, kFlags, 0666);
  }
  if (!opened.ok()) return opened.error == ENXIO ? TimedOut() : Failed(opened.error);
  const int fd = static_cast<int>(opened.value);
  size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const DiskResult written = disk.Write(fd, bytes.data() + done, bytes.size() - done);
    if (written.ok() && written.value > 0) {
      done += static_cast<size_t>(written.value);
    } else if (written.ok() || written.error == EAGAIN || written.error == EINTR) {
      if (Clock::now() >= deadline) {
        error = EAGAIN;
        break;
      }
      PauseUntilRetry(deadline);
    } else {
      error = written.error;
      break;
    }
  }
  const DiskResult closed = disk.Close(fd);
  if (error == EAGAIN) return TimedOut();
  if (error != 0) return Failed(error);
  if (!closed.ok()) return Failed(closed.error);
  fault_ = 0;
  return true;
}

bool Printer::Failed(int error) {
  // A full disk is the printer's paper running out: the operator can make room and go on.
  fault_ = error == ENOSPC || error == EDQUOT ? kPrinterOutOfPaper : kPrinterIoError;
  return false;
}

bool Printer::TimedOut() {
  fault_ = kPrinterTimeout | kPrinterIoError;
  return false;
}

uint8_t Printer::Status() const {
  if (!path_) return 0;
  const uint8_t ready = (fault_ & kPrinterTimeout) != 0 ? 0 : kPrinterNotBusy;
  return static_cast<uint8_t>(ready | kPrinterSelected | fault_);
}

}  // namespace tarnvex::pc
