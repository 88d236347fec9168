// The parallel printer LPT1: what is printed is appended to a host file or device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/devices.h"

namespace pc {

// Bits of the printer status byte that INT 17h returns in AH.
inline constexpr uint8_t kPrinterTimeout = 0x01;
inline constexpr uint8_t kPrinterIoError = 0x08;
inline constexpr uint8_t kPrinterSelected = 0x10;
inline constexpr uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr uint8_t kPrinterNotBusy = 0x80;

class Printer {
 public:
  // No printer: nothing is selected and nothing can be printed.
  Printer() = default;
  // A printer whose output is appended to `host_path` (a file, created when missing, or a
  // device such as /dev/lp0).
  explicit Printer(std::string host_path) : path_(std::move(host_path)) {}
  // The printer that DOS_PRINTER names, or none when it is unset or empty.
  static Printer FromEnvironment();

  bool present() const { return path_.has_value(); }
  const std::optional<std::string>& path() const { return path_; }

  // Appends the bytes as one write. False when there is no printer or the host refuses the
  // write; the status then tells why until a later send succeeds or the printer is
  // initialised: out of paper when the disk or the quota is full, an I/O error otherwise.
  bool Send(Disk& disk, std::string_view bytes);
  // INT 17h function 01h.
  void Initialise() { fault_ = 0; }
  // The status byte: selected and not busy when present (with the bit of a failed send),
  // 00h (not selected) without a printer.
  uint8_t Status() const;

 private:
  bool Failed(int error);

  std::optional<std::string> path_;
  uint8_t fault_ = 0;  // kPrinterIoError or kPrinterOutOfPaper after a failed send
};

}  // namespace pc
