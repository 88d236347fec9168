// DOS name resolution over the disk: drives, current directories, case and `..`.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <tarnvex/pc/dos_entries.h>
#include <tarnvex/pc/dos_names.h>

#include "dos/dos_charset.h"

namespace tarnvex::pc {

namespace {

// Turns DOS names into host paths and keeps, per drive letter, a host root and a current directory
// stored as host names under it. Walk resolves for both Resolve and ChangeDirectory: it picks the
// drive, starts from the root or the current directory, and follows the name piece by piece
// against the disk. The default drive's current directory is the process's own while that lies
// under the drive's root; otherwise the stored names count. SetDefaultDrive and ChangeDirectory
// therefore move the process first and change the table after, so a failed move leaves the table
// as it was.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The letter must have passed IsDriveLetter, since anything else gives an index outside the table;
// 'c' and 'C' both give 2.
size_t Index(char letter) { return static_cast<size_t>(AsciiUpper(letter) - 'A'); }

// An empty `dir` yields the bare name, and a root of "/" gets no second slash: "/" and "a" give
// "/a".
std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

std::string JoinParts(const std::vector<std::string>& parts, size_t from, char separator) {
  std::string joined;
  for (size_t i = from; i < parts.size(); ++i) {
    if (i > from) joined += separator;
    joined += parts[i];
  }
  return joined;
}

// The non-empty pieces of `path` between any of the `separators`.
std::vector<std::string_view> Split(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // `start` equals the size after a trailing separator; the last piece is then empty and dropped,
  // so "a//b/" gives a and b.
  while (start <= path.size()) {
    const size_t end = path.find_first_of(separators, start);
    const auto part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> SplitPath(std::string_view path) {
  const auto parts = Split(path, "/");
  return {parts.begin(), parts.end()};
}

bool Exists(Disk& disk, const std::string& path) {
  struct stat st {};
  return disk.LinkStat(path, st).ok();
}

bool IsDirectory(Disk& disk, const std::string& path) {
  struct stat st {};
  return disk.Stat(path, st).ok() && S_ISDIR(st.st_mode);
}

// The process's directory as host names under `root`; nothing in `parts` and false when it
// lies outside. kDiskError when the disk cannot tell the directory or the root's real path.
NameError ProcessDirUnder(Disk& disk, const std::string& root, std::vector<std::string>& parts,
                          bool& inside) {
  inside = false;
  std::string cwd;
  std::string real_root;
  // The root is compared by its real path, because a root named through a link would not match the
  // text of the process's directory.
  if (!disk.CurrentDir(cwd).ok() || !disk.RealPath(root, real_root).ok()) {
    return NameError::kDiskError;
  }
  // "/" needs its own case: the prefix test below wants a slash right after the root's text, and
  // in "/home" the next character is 'h'.
  if (real_root == "/") {
    parts = SplitPath(cwd);
    inside = true;
  } else if (cwd == real_root) {
    parts.clear();
    inside = true;
  } else if (cwd.size() > real_root.size() && cwd.compare(0, real_root.size(), real_root) == 0 &&
             cwd[real_root.size()] == '/') {
    // The slash tested after the prefix keeps "/srv/dos2" from counting as inside "/srv/dos";
    // "/srv/dos/a/b" gives a and b.
    parts = SplitPath(std::string_view(cwd).substr(real_root.size()));
    inside = true;
  }
  // Lying outside the root is no error; the caller sees `inside` false and falls back on the
  // stored directory.
  return NameError::kNone;
}

}  // namespace

Drives::Drives() { drives_[Index('C')].root = "/"; }

DirectoryTable& Drives::Listings() const {
  if (listings_ != nullptr) return *listings_;
  static DirectoryTable own;  // for drives that no machine holds
  return own;
}

Drives Drives::FromEnvironment() {
  Drives drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string var = std::string("DOS_DRIVE_") + letter;
    // An empty value counts as unset, so C: keeps the root "/" that the constructor gave it.
    if (const char* value = std::getenv(var.c_str()); value != nullptr && *value != '\0') {
      drives.Map(letter, value);
    }
  }
  return drives;
}

bool Drives::IsDriveLetter(char letter) {
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
}

bool Drives::Map(char letter, std::string host_root) {
  if (!IsDriveLetter(letter)) return false;
  // A relative root is fixed against the directory the program started in: the process
  // moves with the default drive's current directory, and the drive must not move with it.
  std::error_code ec;
  if (!host_root.empty() && host_root.front() != '/') {
    if (auto absolute = std::filesystem::absolute(host_root, ec); !ec) host_root = absolute;
  }
  // Mapping a letter again drops the directory stored for it, since those names belonged to the
  // old root.
  drives_[Index(letter)] = Drive{std::move(host_root), {}};
  return true;
}

void Drives::Unmap(char letter) {
  if (IsDriveLetter(letter)) drives_[Index(letter)] = Drive{};
}

const std::optional<std::string>& Drives::Root(char letter) const {
  static const std::optional<std::string> kNoRoot;
  return IsDriveLetter(letter) ? drives_[Index(letter)].root : kNoRoot;
}

// The letter must name a mapped drive, as its root is dereferenced. `is_process_dir` says that the
// names came from the process, which lets Walk build a relative host path and SetDefaultDrive save
// them.
NameError Drives::CurrentParts(Disk& disk, char letter, std::vector<std::string>& parts,
                               bool& is_process_dir) const {
  is_process_dir = false;
  const Drive& drive = drives_[Index(letter)];
  if (AsciiUpper(letter) == default_drive_) {
    const NameError error = ProcessDirUnder(disk, *drive.root, parts, is_process_dir);
    if (error != NameError::kNone || is_process_dir) return error;
  }
  parts = drive.current;
  return NameError::kNone;
}

std::string Drives::HostPath(char letter, const std::vector<std::string>& parts) const {
  std::string path = *drives_[Index(letter)].root;
  for (const auto& part : parts) path = Join(path, part);
  return path;
}

NameError Drives::SetDefaultDrive(Disk& disk, char letter) {
  if (!Root(letter)) return NameError::kNoDrive;
  const char drive = AsciiUpper(letter);
  if (drive == default_drive_) return NameError::kNone;
  bool is_process_dir = false;
  std::vector<std::string> leaving;
  // Read before the process moves, because afterwards its old directory could no longer be found
  // out.
  if (CurrentParts(disk, default_drive_, leaving, is_process_dir) != NameError::kNone) {
    is_process_dir = false;  // the drive left behind keeps what it had
  }
  if (!disk.ChangeDir(HostPath(drive, drives_[Index(drive)].current)).ok()) {
    return NameError::kPathNotFound;
  }
  // The drive left behind keeps the directory the process was in.
  if (is_process_dir && Root(default_drive_)) drives_[Index(default_drive_)].current = leaving;
  default_drive_ = drive;
  return NameError::kNone;
}

NameError Drives::CurrentDirectory(Disk& disk, char letter, std::string& dos_path) const {
  if (letter == 0) letter = default_drive_;
  if (!Root(letter)) return NameError::kNoDrive;
  bool is_process_dir = false;
  std::vector<std::string> parts;
  if (const NameError error = CurrentParts(disk, letter, parts, is_process_dir);
      error != NameError::kNone) {
    return error;
  }
  dos_path = JoinParts(parts, 0, '\\');
  return NameError::kNone;
}

NameError Drives::ChangeDirectory(Disk& disk, std::string_view dos_name) {
  // A bare "D:" succeeds if the drive exists and changes no directory.
  if (dos_name.size() == 2 && dos_name[1] == ':') {
    return Root(dos_name[0]) ? NameError::kNone : NameError::kNoDrive;
  }
  std::vector<std::string> parts;
  const ResolvedName r = Walk(disk, dos_name, parts);
  if (r.error != NameError::kNone) return r.error;
  if (!r.exists || !IsDirectory(disk, r.path) || r.dos_path.size() > kMaxCurrentDir) {
    return NameError::kPathNotFound;
  }
  if (r.drive == default_drive_ && !disk.ChangeDir(HostPath(r.drive, parts)).ok()) {
    return NameError::kPathNotFound;
  }
  // Stored for the default drive too, where it serves if the process later lies outside the
  // drive's root.
  drives_[Index(r.drive)].current = std::move(parts);
  return NameError::kNone;
}

ResolvedName Drives::Resolve(Disk& disk, std::string_view dos_name) const {
  std::vector<std::string> parts;
  return Walk(disk, dos_name, parts);
}

ResolvedName Drives::Walk(Disk& disk, std::string_view name,
                          std::vector<std::string>& parts) const {
  ResolvedName result;
  if (name.size() > kMaxDosName) {
    result.error = NameError::kPathNotFound;
    return result;
  }
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    result.error = NameError::kBadName;
    return result;
  }
  char drive = default_drive_;
  // "C:FOO" becomes "FOO" relative to the current directory of C:, and "C:" alone leaves an empty
  // name that resolves to that directory.
  if (name.size() >= 2 && name[1] == ':') {
    if (!IsDriveLetter(name[0])) {
      result.error = NameError::kNoDrive;
      return result;
    }
    drive = AsciiUpper(name[0]);
    name.remove_prefix(2);
  }
  if (!Root(drive)) {
    result.error = NameError::kNoDrive;
    return result;
  }
  result.drive = drive;

  // The starting directory: the drive's root for an absolute name, its current directory
  // for a relative one.
  const bool relative = name.empty() || !IsSeparator(name.front());
  bool from_process_dir = false;
  parts.clear();
  if (relative) {
    result.error = CurrentParts(disk, drive, parts, from_process_dir);
    if (result.error != NameError::kNone) return result;
  }
  // Kept because `parts` changes below, and the end of the walk has to know whether it still lies
  // under the start.
  const std::vector<std::string> start = parts;

  const std::vector<std::string_view> names = Split(name, "\\/");
  // A trailing separator is allowed only on a root ("C:\", "\").
  if (!names.empty() && IsSeparator(name.back())) {
    result.error = NameError::kBadName;
    return result;
  }

  std::string dir = HostPath(drive, parts);
  // Stays true for a name with no pieces and for one ending in "." or ".."; a last ordinary name
  // can turn it false.
  result.exists = true;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    const std::string_view part = names[i];
    if (part == ".") continue;
    if (part == "..") {
      // At the root ".." stays there without an error. Elsewhere it removes the last name instead
      // of asking the disk, so from a linked directory it leads back to where the link stands.
      if (!parts.empty()) parts.pop_back();
      dir = HostPath(drive, parts);
      continue;
    }
    std::string host_name = DosToHost(part);
    // The converted spelling is tried first with a single lookup, and the listing is searched when
    // that misses. If both miss, `host_name` keeps the converted spelling.
    bool found = Exists(disk, Join(dir, host_name));
    if (!found) {
      if (auto match = Listings().Match(disk, dir, part)) {
        host_name = *std::move(match);
        found = true;
      }
    }
    std::string candidate = Join(dir, host_name);
    // A missing last name is no error: the path is complete and `exists` is false, so a caller can
    // create the file under it.
    if (last) {
      parts.push_back(std::move(host_name));
      result.exists = found;
      break;
    }
    // A piece before the last must be an existing directory; on failure `path` names the piece
    // where the walk stopped.
    if (!found || !IsDirectory(disk, candidate)) {
      result.error = NameError::kPathNotFound;
      result.path = std::move(candidate);
      return result;
    }
    parts.push_back(std::move(host_name));
    dir = std::move(candidate);
  }

  result.dos_path = JoinParts(parts, 0, '\\');
  // A relative name inside the process's directory stays relative, as the host would write it.
  const bool inside_start =
      parts.size() >= start.size() && std::equal(start.begin(), start.end(), parts.begin());
  // With the process in "/home/u" on a drive rooted at "/", the start itself gives ".", a file in
  // it gives its bare name, and "..\X" leaves the start and takes the full path.
  if (relative && from_process_dir && inside_start) {
    result.path = parts.size() == start.size() ? "." : JoinParts(parts, start.size(), '/');
  } else {
    result.path = HostPath(drive, parts);
  }
  return result;
}

std::string RefusedName(std::string_view dos_name) {
  constexpr std::string_view kRefused = "\"*+,:;<=>?[]|";
  if (dos_name.size() >= 2 && dos_name[1] == ':' && Drives::IsDriveLetter(dos_name[0])) {
    dos_name.remove_prefix(2);
  }
  for (const std::string_view part : Split(dos_name, "\\/")) {
    if (part == "." || part == "..") continue;
    for (const char c : part) {
      // Without the cast a byte from 80h up could be negative and pass for a control byte. Byte
      // 1Fh gives "control byte 1Fh".
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20) {
        constexpr char kHex[] = "0123456789ABCDEF";
        return std::string("control byte ") + kHex[byte >> 4] + kHex[byte & 15] + "h";
      }
      if (kRefused.find(c) != std::string_view::npos) return std::string("character '") + c + "'";
    }
  }
  return "";
}

const char* NameErrorText(NameError error) {
  switch (error) {
    case NameError::kNone:
      return "no error";
    case NameError::kBadName:
      return "bad file name";
    case NameError::kNoDrive:
      return "no such drive";
    case NameError::kPathNotFound:
      return "path not found";
    case NameError::kDiskError:
      return "cannot read the current directory";
  }
  return "bad file name";
}

}  // namespace tarnvex::pc
