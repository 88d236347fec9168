/// @file
/// Binds the run-time services to one emulated PC for the length of a program run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tarnvex/export.h>
#include <tarnvex/runtime/errors.h>

namespace tarnvex::pc {
class Machine;
}  // namespace tarnvex::pc

namespace tarnvex::runtime {

class Files;

/// While a Session exists, every run-time service works on its machine. Sessions do not
/// nest; the run-time's state (colours, open files, far heap, error trap, warnings) lives and
/// dies with it.
class TARNVEX_API Session {
 public:
  /// Opens the session of `machine`, which must outlive it.
  explicit Session(pc::Machine& machine);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  /// The open session. Throws std::logic_error when there is none: a service called without
  /// a session is a fault of the calling program, not a run-time error it could trap.
  static Session& Current();
  /// The open session, or nullptr when there is none.
  static Session* Active();
  /// The machine the services work on.
  pc::Machine& machine() { return machine_; }
  /// The table of open files (runtime/files.h's numbers).
  Files& files() { return *files_; }

  /// The colours the console prints in, as a cell attribute.
  uint8_t attribute() const { return attribute_; }
  /// Sets the colours the console prints in.
  void set_attribute(uint8_t attribute) { attribute_ = attribute; }
  /// Whether the last print ended in column 80 and so already moved to the next row.
  bool wrapped() const { return wrapped_; }
  /// Records whether the last print ended in column 80.
  void set_wrapped(bool wrapped) { wrapped_ = wrapped; }

  /// What a run-time error runs; empty: the error stop.
  const ErrorTrap& error_trap() const { return error_trap_; }
  /// Sets what a run-time error runs; an empty trap restores the error stop.
  void set_error_trap(ErrorTrap trap) { error_trap_ = std::move(trap); }

  /// Things the run could not tidy up but that did not make it fail (a leftover file that
  /// could not be removed), one line each, for the program to report on standard error.
  void Warn(std::string line) { warnings_.push_back(std::move(line)); }
  /// The warnings so far, in the order they came.
  const std::vector<std::string>& warnings() const { return warnings_; }
  /// The warnings so far, in the order they came; the session keeps none of them.
  std::vector<std::string> TakeWarnings() { return std::exchange(warnings_, {}); }

  /// The far heap (runtime/far_memory.h), first fit over the blocks in use: the first segment
  /// of a free run of `paragraphs` paragraphs, now in use, or nullopt when there is none.
  std::optional<uint16_t> TakeFarBlock(uint32_t paragraphs);
  /// Gives the block starting at `segment` back; a segment that starts none changes nothing.
  void GiveBackFarBlock(uint16_t segment) { far_blocks_.erase(segment); }

 private:
  pc::Machine& machine_;
  std::unique_ptr<Files> files_;
  uint8_t attribute_ = 0x07;
  bool wrapped_ = false;
  ErrorTrap error_trap_;
  std::vector<std::string> warnings_;
  // First segment to paragraphs, in address order.
  std::map<uint16_t, uint32_t> far_blocks_;
};

/// The machine of the current session.
inline pc::Machine& Machine() { return Session::Current().machine(); }

}  // namespace tarnvex::runtime
