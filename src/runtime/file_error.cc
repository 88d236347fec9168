// Run-time errors for failed file-system calls.
#include "runtime/file_error.h"

#include <cerrno>
#include <cstring>

#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/quote.h>

namespace tarnvex::runtime {

// Turns errno values into run-time errors that quote the file's name. The err argument only
// selects the code, so a caller may pair it with its own reason, as OpenForReading does with EPERM
// and "Is a FIFO"; FileError supplies the system's text.
void FileErrorBecause(const std::string& name, const std::string& what, int err,
                      const std::string& reason) {
  ErrorCode code = ErrorCode::kDeviceIoError;
  switch (err) {
    case ENOENT:
      code = ErrorCode::kPathNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      code = ErrorCode::kPermissionDenied;
      break;
    case ENOSPC:
    case EDQUOT:
      code = ErrorCode::kDiskFull;
      break;
    default:
      break;
  }
  RaiseError(code, QuoteName(name) + ": " + what + ": " + reason);
}

void FileError(const std::string& name, const std::string& what, int err) {
  FileErrorBecause(name, what, err, std::strerror(err));
}

}  // namespace tarnvex::runtime
