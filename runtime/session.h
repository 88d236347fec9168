// Binds the run-time services to one emulated PC for the length of a program run.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "runtime/errors.h"

namespace runtime {

class Files;

// While a Session exists, every run-time service works on its machine. Sessions do not
// nest; the run-time's state (colours, open files, error trap) lives and dies with it.
class Session {
 public:
  explicit Session(pc::Machine& machine);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The open session. Throws std::logic_error when there is none: a service called without
  // a session is a fault of the calling program, not a run-time error it could trap.
  static Session& Current();
  // The open session, or nullptr when there is none.
  static Session* Active();
  pc::Machine& machine() { return machine_; }

  // Console state.
  uint8_t attribute = 0x07;  // current colours, as a cell attribute
  bool wrapped = false;      // the last print ended in column 80 and moved to the next row
  ErrorTrap error_trap;      // empty: the error stop
  // Things the run could not tidy up but that did not make it fail (a leftover file that
  // could not be removed), one line each, for the program to report on standard error.
  std::vector<std::string> warnings;
  // Blocks of the far heap in use, first segment to paragraphs (runtime/far_memory.h).
  std::map<uint16_t, uint32_t> far_blocks;
  Files& files() { return *files_; }

 private:
  pc::Machine& machine_;
  std::unique_ptr<Files> files_;
};

// The machine of the current session.
inline pc::Machine& Machine() { return Session::Current().machine(); }

}  // namespace runtime
