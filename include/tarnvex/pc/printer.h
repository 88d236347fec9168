/// @file
/// The parallel printer LPT1: what is printed is appended to a host file or device.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tarnvex/export.h>
#include <tarnvex/pc/devices.h>

namespace tarnvex::pc {

/// Bits of the printer status byte that INT 17h returns in AH: the send timed out.
inline constexpr uint8_t kPrinterTimeout = 0x01;
/// Status bit: an I/O error.
inline constexpr uint8_t kPrinterIoError = 0x08;
/// Status bit: the printer is selected (on line).
inline constexpr uint8_t kPrinterSelected = 0x10;
/// Status bit: out of paper.
inline constexpr uint8_t kPrinterOutOfPaper = 0x20;
/// Status bit: not busy, ready for the next byte.
inline constexpr uint8_t kPrinterNotBusy = 0x80;

/// How long a printer may take to accept what is sent before the send times out.
inline constexpr std::chrono::milliseconds kPrinterWait{3000};

/// The printer at LPT1: the file or device its output is appended to, or none.
class TARNVEX_API Printer {
 public:
  /// No printer: nothing is selected and nothing can be printed.
  Printer() = default;
  /// A printer whose output is appended to `host_path` (a file, created when missing, or a
  /// device such as /dev/lp0). A sink that cannot take the bytes at once (a FIFO without a
  /// reader, a full pipe, a busy device) is waited for up to `wait`.
  explicit Printer(std::string host_path, std::chrono::milliseconds wait = kPrinterWait)
      : path_(std::move(host_path)), wait_(wait) {}
  /// The printer that DOS_PRINTER names, or none when it is unset or empty.
  static Printer FromEnvironment();

  /// Whether a printer is attached.
  bool present() const { return path_.has_value(); }
  /// The host file or device it prints to; empty without a printer.
  const std::optional<std::string>& path() const { return path_; }

  /// Appends the bytes, opening the sink without waiting. False when there is no printer, the
  /// host refuses the write, or the sink took not all of them within the wait; the status
  /// then tells why until a later send succeeds or the printer is initialised: out of paper
  /// when the disk or the quota is full, a time-out (busy, with the time-out and I/O error
  /// bits) when the wait ran out, an I/O error otherwise. A printer that timed out is not
  /// waited for again until then: each later send is tried once, so a program printing
  /// character by character never waits the bound over for every one.
  bool Send(Disk& disk, std::string_view bytes);
  /// INT 17h function 01h.
  void Initialise() { fault_ = 0; }
  /// The status byte: selected and not busy when present (with the bits of a failed send;
  /// busy after a time-out), 00h (not selected) without a printer.
  uint8_t Status() const;

 private:
  bool Failed(int error);
  bool TimedOut();

  std::optional<std::string> path_;
  std::chrono::milliseconds wait_ = kPrinterWait;
  uint8_t fault_ = 0;  // kPrinterIoError, kPrinterOutOfPaper or a time-out after a failed send
};

}  // namespace tarnvex::pc
