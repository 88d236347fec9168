// The one resolver from DOS names (drive letter, backslashes, any case) to host paths.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

enum class NameError {
  kNone,
  kBadName,       // empty, a NUL byte, or a name that ends in a separator
  kNoDrive,       // a drive letter that maps to no host directory
  kPathNotFound,  // a directory on the way does not exist
};

struct ResolvedName {
  NameError error = NameError::kNone;
  std::string path;     // the host path (relative names stay relative to the process)
  bool exists = false;  // the last component names an existing entry
};

// Drive letters and their host directories. C: is the host root and the default drive;
// its current directory is the process's. DOS_DRIVE_<letter> in the environment maps a
// letter to a host directory (DOS_DRIVE_C=/srv/board moves C: there).
class Drives {
 public:
  Drives();
  static Drives FromEnvironment();

  void Map(char letter, std::string host_root);
  void Unmap(char letter);
  const std::optional<std::string>& Root(char letter) const;
  char DefaultDrive() const { return 'C'; }

  // Each component matches an existing entry exactly, or else without regard to case; a
  // last component that matches nothing keeps the name as given, so a new file is created
  // under the name the operator wrote.
  ResolvedName Resolve(std::string_view dos_name) const;

 private:
  std::array<std::optional<std::string>, 26> roots_;
};

// Text for a resolver error, for run-time error messages.
const char* NameErrorText(NameError error);

}  // namespace pc
