/// @file
/// Run-time errors, the error trap and the end of a program.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarnvex/export.h>

namespace tarnvex::runtime {

/// Error numbers in the run-time's own numbering; the message names the file or value.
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
  kFileLocked = 75,  ///< another program kept the file's directory locked past the wait
  kPathNotFound = 76,
};

/// A run-time error: its code, and one line naming the file or value at fault and why.
class TARNVEX_API RuntimeError : public std::runtime_error {
 public:
  /// An error of `code`, whose what() is `message`.
  RuntimeError(ErrorCode code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  /// Which error it is.
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

/// Thrown by EndProgram; unwinds to the program's top level (RunProgram).
struct TARNVEX_API ProgramEnd {
  int status = 0;       ///< the exit status
  std::string message;  ///< why the run failed; empty after a regular end
};

/// Raises run-time error `code`: throws RuntimeError, which the error trap or the error stop
/// takes.
[[noreturn]] TARNVEX_API void RaiseError(ErrorCode code, const std::string& message);

/// The routine later run-time errors run. It receives the error and ends the program with
/// EndProgram; an empty routine restores the default error stop.
using ErrorTrap = std::function<void(const RuntimeError&)>;
/// Sets the routine later run-time errors of the open session run (Session::set_error_trap).
TARNVEX_API void SetErrorTrap(ErrorTrap trap);

/// Ends the run: every open file is closed and control goes back to the caller of
/// RunProgram. A status of 0 commits output files; any other status is an abnormal end, and
/// output files still open are discarded, leaving the files they would replace untouched.
/// `message`, with a status other than 0, is why the run failed, for the caller to report: an
/// error trap that decides the status passes on the error's own message here.
[[noreturn]] TARNVEX_API void EndProgram(int status = 0, std::string message = {});

/// How a run ended, the one way a program body's failure reaches its caller.
struct ProgramResult {
  int status = 0;  ///< the exit status: 0 after a regular end
  /// Why the run failed, in one line: the error stop's message, or the one EndProgram was
  /// given; empty after a regular end.
  std::string message;
  std::vector<std::string> warnings;  ///< the session's warnings, in the order they came
};

/// Runs a program body under the run-time's rules: a run-time error runs the error trap if
/// one is set, or else is an error stop (status 1, message). Running out of memory
/// (std::bad_alloc) is the run-time error "out of memory". The file table is closed on
/// every way out. Must be called with a Session open.
TARNVEX_API ProgramResult RunProgram(const std::function<void()>& body);

}  // namespace tarnvex::runtime
