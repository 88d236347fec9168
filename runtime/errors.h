// Run-time errors, the error trap and the end of a program.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace runtime {

// Error numbers in the run-time's own numbering; the message names the file or value.
enum class ErrorCode {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kStringTooLong = 15,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kFileLocked = 75,  // another program kept the file's directory locked past the wait
  kPathNotFound = 76,
};

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(ErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

// Thrown by EndProgram; unwinds to the program's top level (RunProgram).
struct ProgramEnd {
  int status = 0;
};

[[noreturn]] void RaiseError(ErrorCode code, const std::string& message);

// The routine later run-time errors run. It receives the error and ends the program with
// EndProgram; an empty routine restores the default error stop.
using ErrorTrap = std::function<void(const RuntimeError&)>;
void SetErrorTrap(ErrorTrap trap);

// Ends the run: every open file is closed and control goes back to the caller of
// RunProgram. A status of 0 commits output files; any other status is an abnormal end, and
// output files still open are discarded, leaving the files they would replace untouched.
[[noreturn]] void EndProgram(int status = 0);

struct ProgramResult {
  int status = 0;
  std::string message;                // the error stop's one-line message, empty otherwise
  std::vector<std::string> warnings;  // the session's warnings, in the order they came
};

// Runs a program body under the run-time's rules: a run-time error runs the error trap if
// one is set, or else is an error stop (status 1, message). Running out of memory
// (std::bad_alloc) is the run-time error "out of memory". The file table is closed on
// every way out. Must be called with a Session open.
ProgramResult RunProgram(const std::function<void()>& body);

}  // namespace runtime
