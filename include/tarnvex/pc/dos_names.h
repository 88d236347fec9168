/// @file
/// The one resolver from DOS names (drive letter, backslashes, any case) to host paths.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tarnvex/export.h>
#include <tarnvex/pc/devices.h>
#include <tarnvex/pc/dos_entries.h>

namespace tarnvex::pc {

/// DOS's own limit on a name handed to it, in characters.
inline constexpr size_t kMaxDosName = 80;
/// DOS's own limit on a drive's current directory as it keeps it (without drive and leading
/// backslash), in characters.
inline constexpr size_t kMaxCurrentDir = 63;

/// Why a DOS name did not resolve to a host path.
enum class NameError {
  kNone,          ///< it resolved
  kBadName,       ///< empty, a NUL byte, or a name that ends in a separator
  kNoDrive,       ///< not a drive letter, or a letter that maps to no host directory
  kPathNotFound,  ///< a directory on the way does not exist, or the name is too long for DOS
  kDiskError,     ///< the disk could not tell the process's directory (getcwd or realpath failed)
};

/// A DOS name resolved to a host path.
struct ResolvedName {
  NameError error = NameError::kNone;  ///< kNone, or why the rest is not filled in
  /// The host path. A relative name on the default drive stays relative to the process's
  /// directory while that is the drive's current directory; every other name is absolute.
  std::string path;
  bool exists = false;  ///< the last component names an existing entry
  char drive = 0;       ///< the drive the name is on, 'A' to 'Z'
  /// Where the name lies under its drive's root, as host names joined by backslashes, without
  /// a leading backslash ("" for the root itself), ".." and "." already applied.
  std::string dos_path;
};

/// Drive letters, their host directories and their current directories.
///
/// C: is the host root unless DOS_DRIVE_C maps it elsewhere, and it starts as the default
/// drive; DOS_DRIVE_<letter> maps any letter to a host directory. A character outside A-Z
/// and a-z is no drive.
///
/// Each drive keeps its own current directory, a DOS path under its root that starts empty
/// (the root). The default drive's current directory is the process's current directory
/// whenever that lies inside the drive's root, so a program that starts in a directory of
/// C: works there, and relative names stay relative host paths. When the process's directory
/// lies outside the default drive's root (C: mapped to /srv/board, the program started in
/// /home/op), the drive's own current directory is used instead and names resolve to
/// absolute paths inside the drive. Making a drive the default, or changing the default
/// drive's current directory, moves the process there, so the two stay one.
///
/// `..` never leaves a drive: above the root it stays at the root, as DOS does. It is applied
/// to the DOS path, not to the host's directories, so a symbolic link placed inside a drive
/// is followed to wherever it points and `..` after it comes back into the drive.
class TARNVEX_API Drives {
 public:
  /// C: at the host root, the default drive; no other drive.
  Drives();
  /// The drives of the environment: C: at the host root, then DOS_DRIVE_<letter> of each
  /// letter set to a non-empty directory.
  static Drives FromEnvironment();

  /// Whether `letter` names a drive at all: A-Z or a-z.
  static bool IsDriveLetter(char letter);

  /// The listings that name lookups use, shared with the machine's searches so a lookup
  /// finds what a search showed; `listings` must outlive the drives' use. A copy or an
  /// assignment of drives leaves the target's own choice as it was.
  void UseListings(DirectoryTable* listings) { listings_ = listings; }
  /// The same drives and default drive, using the listings of no machine.
  Drives(const Drives& other) : drives_(other.drives_), default_drive_(other.default_drive_) {}
  /// The drives and default drive of `other`; the listings in use stay.
  Drives& operator=(const Drives& other) {
    drives_ = other.drives_;
    default_drive_ = other.default_drive_;
    return *this;
  }

  /// Maps or unmaps a letter; a character that is no drive letter changes nothing (Map then
  /// returns false). A newly mapped drive's current directory is its root.
  bool Map(char letter, std::string host_root);
  /// Unmaps a letter: it names no drive after.
  void Unmap(char letter);
  /// The host directory of a drive; empty for an unmapped letter or no letter at all.
  const std::optional<std::string>& Root(char letter) const;

  /// The default drive's letter, 'A' to 'Z'.
  char DefaultDrive() const { return default_drive_; }
  /// Makes `letter` (either case) the default drive and moves the process into its current
  /// directory. kNoDrive for a letter that is no drive; kPathNotFound, with the default
  /// unchanged, when the host refuses the move.
  NameError SetDefaultDrive(Disk& disk, char letter);

  /// The current directory of `letter` (0 for the default drive) as DOS reports it: host
  /// names joined by backslashes, no drive and no leading backslash, "" at the root. A
  /// directory taken from the process may be longer than kMaxCurrentDir; one set through
  /// ChangeDirectory never is.
  NameError CurrentDirectory(Disk& disk, char letter, std::string& dos_path) const;

  /// Makes the directory `dos_name` names its drive's current directory. Only that drive's
  /// directory changes, never the default drive; when it is the default drive the process
  /// moves there too. kPathNotFound for a name that is not an existing directory or whose
  /// DOS path would be longer than kMaxCurrentDir. "C:" alone changes nothing.
  NameError ChangeDirectory(Disk& disk, std::string_view dos_name);

  /// Resolves a DOS name: `C:\`, `C:` (the drive's current directory) and `\` are names too.
  /// Each component, in code page 437, stands for the host entry of its UTF-8 form when that
  /// exists, or else as DirectoryTable::Match says (an alias, or the name without regard to
  /// case); a last component that matches nothing keeps the name as given (in UTF-8), so a
  /// new file is created under the name the operator wrote. A name longer than kMaxDosName is
  /// kPathNotFound.
  ResolvedName Resolve(Disk& disk, std::string_view dos_name) const;

 private:
  struct Drive {
    std::optional<std::string> root;
    std::vector<std::string> current;  ///< host names under the root
  };
  // The drive's current directory as host names under its root, and whether it is the
  // process's directory (only ever for the default drive). kDiskError when the disk cannot
  // say where the process is: guessing the root instead would send names somewhere else.
  NameError CurrentParts(Disk& disk, char letter, std::vector<std::string>& parts,
                         bool& is_process_dir) const;
  // Resolve, also giving the name's place under its drive's root as host names.
  ResolvedName Walk(Disk& disk, std::string_view dos_name, std::vector<std::string>& parts) const;
  std::string HostPath(char letter, const std::vector<std::string>& parts) const;

  DirectoryTable& Listings() const;

  std::array<Drive, 26> drives_;
  char default_drive_ = 'C';
  DirectoryTable* listings_ = nullptr;
};

/// Text for a resolver error, for run-time error messages.
TARNVEX_API const char* NameErrorText(NameError error);

/// Why DOS refuses to create an entry under the DOS name `dos_name` (an optional drive, then
/// components between backslashes or slashes), or "" when it takes the name: no component
/// but "." and ".." may hold a control byte (00h to 1Fh) or one of  " * + , : ; < = > ? [ ] |
/// ("control byte 1Bh", "character '|'"). Every service that creates or renames an entry asks
/// this one check; DOS's functions then fail with 03h (path not found).
TARNVEX_API std::string RefusedName(std::string_view dos_name);

}  // namespace tarnvex::pc
