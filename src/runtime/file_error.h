// Run-time errors for failed file-system calls, in the run-time's numbering.
#pragma once

#include <string>

namespace tarnvex::runtime {

// Raises the run-time error for the errno code `err` of a call on the file the program
// named `name`: "<name>: <what>: <reason>". ENOENT is path not found, EACCES, EPERM, EROFS
// and EISDIR permission denied, ENOSPC and EDQUOT disk full, anything else a device I/O
// error.
[[noreturn]] void FileError(const std::string& name, const std::string& what, int err);

// As FileError, with a reason of our own instead of the system's text.
[[noreturn]] void FileErrorBecause(const std::string& name, const std::string& what, int err,
                                   const std::string& reason);

}  // namespace tarnvex::runtime
