// File and directory functions of the emulated DOS: create, remove and enter directories,
// delete files, attributes, and the current directory as DOS names it.
#include "dos/dos_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include <tarnvex/pc/dos.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/pc/memory.h>

namespace tarnvex::pc {

namespace {

constexpr size_t kNameLimit = 256;
constexpr size_t kCurrentDirectoryBuffer = 64;

// The error code for a failed host call on the entry a name named.
uint16_t ErrorFor(int error, uint16_t missing) {
  switch (error) {
    case ENOENT:
      return missing;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    default:
      return dos_error::kAccessDenied;
  }
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string::npos; }

// The name in DS:DX, resolved. On failure the registers carry the error: `missing` when
// only the last component does not exist (and `need_existing` asks for it), 03h for a bad
// name or path, `wildcard` for a name with wildcards.
std::optional<ResolvedName> NameIn(Machine& machine, Registers& regs, bool need_existing,
                                   uint16_t missing, uint16_t wildcard) {
  const auto name = ReadAsciiz(machine.memory, regs.ds, regs.dx, kNameLimit);
  if (!name) {
    DosFail(regs, dos_error::kPathNotFound);
    return std::nullopt;
  }
  if (HasWildcard(*name)) {
    DosFail(regs, wildcard);
    return std::nullopt;
  }
  ResolvedName resolved = machine.drives.Resolve(machine.disk(), *name);
  if (resolved.error != NameError::kNone) {
    DosFail(regs, dos_error::kPathNotFound);
    return std::nullopt;
  }
  if (need_existing && !resolved.exists) {
    DosFail(regs, missing);
    return std::nullopt;
  }
  return resolved;
}

// The DOS path of `host_path` (host names under the drive's root joined by backslashes) in
// short names, as a listing of each directory on the way shows them.
std::optional<std::string> ShortPath(Disk& disk, DirectoryTable& listings, std::string directory,
                                     std::string_view host_path) {
  std::string short_path;
  while (!host_path.empty()) {
    const size_t separator = host_path.find('\\');
    const std::string part(host_path.substr(0, separator));
    host_path = separator == std::string_view::npos ? "" : host_path.substr(separator + 1);
    const auto short_name = listings.ShortName(disk, directory, part);
    if (!short_name) return std::nullopt;
    if (!short_path.empty()) short_path += '\\';
    short_path += *short_name;
    directory += "/" + part;
  }
  return short_path;
}

// Carry clear when the host call succeeded, else the error it maps to.
void Finish(Registers& regs, const DiskResult& result, uint16_t missing) {
  if (result.ok()) {
    DosSucceed(regs);
  } else {
    DosFail(regs, ErrorFor(result.error, missing));
  }
}

// The stat of a resolved entry; false, with the error set, when the host has none.
bool StatOf(Machine& machine, Registers& regs, const ResolvedName& resolved, struct stat& st) {
  const DiskResult r = machine.disk().Stat(resolved.path, st);
  if (!r.ok()) DosFail(regs, ErrorFor(r.error, dos_error::kFileNotFound));
  return r.ok();
}

}  // namespace

void DosMakeDirectory(Machine& machine, Registers& regs) {
  const auto name = ReadAsciiz(machine.memory, regs.ds, regs.dx, kNameLimit);
  if (name && !RefusedName(*name).empty()) {
    DosFail(regs, dos_error::kPathNotFound);
    return;
  }
  const auto resolved = NameIn(machine, regs, false, 0, dos_error::kPathNotFound);
  if (!resolved) return;
  if (resolved->exists) {
    DosFail(regs, dos_error::kAccessDenied);
    return;
  }
  Finish(regs, machine.disk().MakeDir(resolved->path), dos_error::kPathNotFound);
}

void DosRemoveDirectory(Machine& machine, Registers& regs) {
  const auto resolved =
      NameIn(machine, regs, true, dos_error::kPathNotFound, dos_error::kPathNotFound);
  if (!resolved) return;
  Disk& disk = machine.disk();
  struct stat st {};
  if (!disk.Stat(resolved->path, st).ok() || !S_ISDIR(st.st_mode)) {
    DosFail(regs, dos_error::kPathNotFound);
    return;
  }
  if (resolved->dos_path.empty()) {
    DosFail(regs, dos_error::kAccessDenied);  // a drive's root
    return;
  }
  // The host would remove a directory that is some process's current one; DOS refuses to
  // remove a drive's current directory, whatever the drive it is on.
  std::string current;
  if (machine.drives.CurrentDirectory(disk, resolved->drive, current) == NameError::kNone &&
      current == resolved->dos_path) {
    DosFail(regs, dos_error::kCurrentDirectory);
    return;
  }
  Finish(regs, disk.RemoveDir(resolved->path), dos_error::kPathNotFound);
}

void DosChangeDirectory(Machine& machine, Registers& regs) {
  const auto name = ReadAsciiz(machine.memory, regs.ds, regs.dx, kNameLimit);
  if (!name || HasWildcard(*name) ||
      machine.drives.ChangeDirectory(machine.disk(), *name) != NameError::kNone) {
    DosFail(regs, dos_error::kPathNotFound);
    return;
  }
  DosSucceed(regs);
}

void DosDeleteFile(Machine& machine, Registers& regs) {
  const auto resolved =
      NameIn(machine, regs, true, dos_error::kFileNotFound, dos_error::kFileNotFound);
  if (!resolved) return;
  Disk& disk = machine.disk();
  struct stat st {};
  if (!disk.Stat(resolved->path, st).ok() && !disk.LinkStat(resolved->path, st).ok()) {
    DosFail(regs, dos_error::kFileNotFound);
    return;
  }
  // Linux unlinks a file whatever its permissions; DOS keeps a read-only file.
  if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) {
    DosFail(regs, dos_error::kAccessDenied);
    return;
  }
  Finish(regs, disk.Unlink(resolved->path), dos_error::kFileNotFound);
}

void DosGetAttributes(Machine& machine, Registers& regs) {
  const auto resolved =
      NameIn(machine, regs, true, dos_error::kFileNotFound, dos_error::kFileNotFound);
  if (!resolved) return;
  struct stat st {};
  if (!StatOf(machine, regs, *resolved, st)) return;
  uint8_t bits = attr::kDirectory;  // a drive's root
  if (!resolved->dos_path.empty()) {
    const size_t slash = resolved->path.find_last_of('/');
    const std::string_view name = slash == std::string::npos
                                      ? std::string_view(resolved->path)
                                      : std::string_view(resolved->path).substr(slash + 1);
    bits = machine.dos.attributes.Read(machine.disk(), resolved->path, st, name);
  }
  regs.cx = bits;
  regs.ax = bits;
  DosSucceed(regs);
}

void DosSetAttributes(Machine& machine, Registers& regs) {
  const auto resolved =
      NameIn(machine, regs, true, dos_error::kFileNotFound, dos_error::kFileNotFound);
  if (!resolved) return;
  struct stat st {};
  if (!StatOf(machine, regs, *resolved, st)) return;
  const uint16_t bits = regs.cx;
  // A volume bit, the bits above archive, or a directory bit on a file cannot be set.
  const bool directory = S_ISDIR(st.st_mode);
  if ((bits & ~0x3F) != 0 || (bits & attr::kVolume) != 0 ||
      ((bits & attr::kDirectory) != 0 && !directory) || resolved->dos_path.empty()) {
    DosFail(regs, dos_error::kAccessDenied);
    return;
  }
  if (const int error = machine.dos.attributes.Write(machine.disk(), resolved->path, st,
                                                     static_cast<uint8_t>(bits));
      error != 0) {
    DosFail(regs, ErrorFor(error, dos_error::kFileNotFound));
    return;
  }
  DosSucceed(regs);
}

std::optional<std::string> CurrentDosDirectory(Machine& machine, char letter) {
  const auto& root = machine.drives.Root(letter);
  std::string host_path;
  if (letter == 0 || !root ||
      machine.drives.CurrentDirectory(machine.disk(), letter, host_path) != NameError::kNone) {
    return std::nullopt;
  }
  return ShortPath(machine.disk(), machine.dos.directories, *root, host_path);
}

void DosCurrentDirectory(Machine& machine, Registers& regs) {
  const uint8_t number = Registers::Low(regs.dx);
  const char letter = number == 0    ? machine.drives.DefaultDrive()
                      : number <= 26 ? static_cast<char>('A' + number - 1)
                                     : 0;
  // A directory that DOS could not hold (the process started deeper than 63 characters
  // below the root) is reported as an invalid drive rather than cut or overrun.
  const auto dos_path = CurrentDosDirectory(machine, letter);
  if (!dos_path || dos_path->size() >= kCurrentDirectoryBuffer) {
    DosFail(regs, dos_error::kInvalidDrive);
    return;
  }
  for (size_t i = 0; i <= dos_path->size(); ++i) {
    const uint8_t byte = i < dos_path->size() ? static_cast<uint8_t>((*dos_path)[i]) : 0;
    machine.memory.WriteByte(regs.ds, static_cast<uint16_t>(regs.si + i), byte);
  }
  regs.ax = 0x0100;
  DosSucceed(regs);
}

}  // namespace tarnvex::pc
