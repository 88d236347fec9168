// The printer device: appends each piece of output to its host file with one write.
#include "pc/printer.h"

#include <cerrno>
#include <cstdlib>

namespace pc {

Printer Printer::FromEnvironment() {
  const char* value = std::getenv("DOS_PRINTER");
  if (value == nullptr || *value == '\0') return Printer();
  return Printer(value);
}

bool Printer::Send(Disk& disk, std::string_view bytes) {
  if (!path_) return false;
  // Opened for each piece, so no descriptor is held between print jobs and another program
  // may read or rotate the file at any time. O_NOCTTY keeps a terminal device from becoming
  // the program's controlling terminal.
  const DiskResult opened = disk.Open(*path_, O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY, 0666);
  if (!opened.ok()) return Failed(opened.error);
  const int fd = static_cast<int>(opened.value);
  const DiskResult written = disk.WriteAll(fd, bytes.data(), bytes.size());
  const DiskResult closed = disk.Close(fd);
  if (!written.ok()) return Failed(written.error);
  if (!closed.ok()) return Failed(closed.error);
  fault_ = 0;
  return true;
}

bool Printer::Failed(int error) {
  // A full disk is the printer's paper running out: the operator can make room and go on.
  fault_ = error == ENOSPC || error == EDQUOT ? kPrinterOutOfPaper : kPrinterIoError;
  return false;
}

uint8_t Printer::Status() const {
  if (!path_) return 0;
  return static_cast<uint8_t>(kPrinterNotBusy | kPrinterSelected | fault_);
}

}  // namespace pc
