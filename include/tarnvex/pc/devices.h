/// @file
/// The device interfaces that a host plugs into the emulated PC.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <tarnvex/export.h>

namespace tarnvex::pc {

class Memory;
class KeyboardBuffer;

/// Shows the text screen. The display only reads video memory and the BIOS cursor state.
class TARNVEX_API Display {
 public:
  virtual ~Display() = default;
  /// Brings what the user sees up to date with memory; called at idle points and before waits.
  virtual void Present(const Memory& memory) = 0;
};

/// Turns what the user types into DOS key codes in the keyboard buffer.
class TARNVEX_API KeySource {
 public:
  virtual ~KeySource() = default;
  /// Moves every key that has arrived into the buffer. `idle` says the program found the
  /// buffer empty and is waiting: a host may then sleep briefly until input arrives, so a
  /// program that polls in a busy loop costs almost no processor time.
  virtual void Poll(KeyboardBuffer& keyboard, bool idle) = 0;
};

/// The time of day.
class TARNVEX_API ClockSource {
 public:
  virtual ~ClockSource() = default;
  /// Seconds since midnight, 0 to 86400.
  virtual double SecondsSinceMidnight() = 0;
};

/// The PC speaker.
class TARNVEX_API Speaker {
 public:
  virtual ~Speaker() = default;
  /// Sounds `hertz` (37 to 32767) for `seconds` and returns when the tone is over.
  virtual void Tone(int hertz, double seconds) = 0;
};

/// What a host hands the machine: the devices the program sees. Each must outlive the
/// machine's use of it; one object may serve as several.
struct Devices {
  Display& display;    ///< shows the text screen
  KeySource& keys;     ///< fills the keyboard buffer
  ClockSource& clock;  ///< tells the time of day
  Speaker& speaker;    ///< sounds the tones
};

/// The outcome of one disk call: a value (a descriptor, a byte count, an offset, or 0) and the
/// errno code of a failure (0 on success). Callers keep their own error texts by looking at
/// `error` exactly as they would at errno.
struct DiskResult {
  /// What the call gives: a descriptor, a byte count, an offset, or 0; -1 on a failure.
  int64_t value = 0;
  /// The errno code of a failure, 0 on success.
  int error = 0;

  /// Whether the call succeeded.
  bool ok() const { return error == 0; }
  /// A success giving `value`.
  static DiskResult Ok(int64_t value = 0) { return {value, 0}; }
  /// A failure with the errno code `error`.
  static DiskResult Fail(int error) { return {-1, error}; }
};

/// One entry of a directory listing: its name, its type as the directory records it
/// (DT_REG, DT_DIR, DT_LNK ...; looked up with lstat where the file system leaves it unknown)
/// and its inode number as the directory records it (0 when the disk does not say).
struct DiskEntry {
  /// The entry's name in its directory.
  std::string name;
  unsigned char type = 0;  ///< DT_UNKNOWN: the directory did not say
  /// The inode number, 0 when the disk does not say.
  ino_t inode = 0;
  friend bool operator==(const DiskEntry&, const DiskEntry&) = default;
};

/// The file system, shaped after the POSIX calls it stands for so that callers read like
/// ordinary POSIX code: paths are relative to `dir` (a directory descriptor or AT_FDCWD) and
/// `flags` are the *at() calls' own. Every call reports failure through DiskResult instead of
/// errno, so a test can plug a disk that fails at a chosen call.
class TARNVEX_API Disk {
 public:
  virtual ~Disk() = default;

  /// openat(2): the new descriptor. O_TMPFILE, O_DIRECTORY and O_PATH work as on Linux.
  virtual DiskResult OpenAt(int dir, const std::string& path, int flags, mode_t mode) = 0;
  /// read(2): the number of bytes moved, which may be short.
  virtual DiskResult Read(int fd, void* buffer, size_t size) = 0;
  /// write(2): the number of bytes moved, which may be short.
  virtual DiskResult Write(int fd, const void* buffer, size_t size) = 0;
  /// lseek(2): the new offset.
  virtual DiskResult Seek(int fd, int64_t offset, int whence) = 0;
  /// fsync(2), or fdatasync(2) when `data_only`.
  virtual DiskResult Sync(int fd, bool data_only) = 0;
  /// close(2). The descriptor is gone even when this reports an error, as on Linux.
  virtual DiskResult Close(int fd) = 0;
  /// fstatat(2): AT_SYMLINK_NOFOLLOW for lstat, AT_EMPTY_PATH with an empty path for fstat.
  virtual DiskResult StatAt(int dir, const std::string& path, struct stat& st, int flags) = 0;
  /// renameat2(2); flags 0 is a plain rename, RENAME_NOREPLACE refuses an existing target.
  virtual DiskResult RenameAt(int from_dir, const std::string& from, int to_dir,
                              const std::string& to, unsigned flags) = 0;
  /// linkat(2); AT_EMPTY_PATH with an empty `from` links an open (O_TMPFILE) descriptor.
  virtual DiskResult LinkAt(int from_dir, const std::string& from, int to_dir,
                            const std::string& to, int flags) = 0;
  /// unlinkat(2); AT_REMOVEDIR removes an empty directory.
  virtual DiskResult UnlinkAt(int dir, const std::string& path, int flags) = 0;
  /// mkdirat(2).
  virtual DiskResult MakeDirAt(int dir, const std::string& path, mode_t mode) = 0;
  /// The entries of a directory other than "." and "..", in the order the directory gives.
  virtual DiskResult List(const std::string& path, std::vector<DiskEntry>& entries) = 0;
  /// statvfs(3) of the file system holding `path`.
  virtual DiskResult FreeSpace(const std::string& path, struct statvfs& info) = 0;
  /// getxattr(2) on the entry `path` names (links followed): `value` is filled with the whole
  /// attribute, whatever its size.
  virtual DiskResult GetAttribute(const std::string& path, const std::string& name,
                                  std::string& value) = 0;
  /// getxattrat(2): GetAttribute of the entry `path` names relative to the directory
  /// descriptor `dir` (an O_PATH one will do), links followed, which spares the kernel the
  /// walk down the directory's own path. Fails with ENOSYS where the disk or the kernel
  /// (before Linux 6.13) has no such call: the caller then reads by the whole path.
  virtual DiskResult GetAttributeAt([[maybe_unused]] int dir,
                                    [[maybe_unused]] const std::string& path,
                                    [[maybe_unused]] const std::string& name,
                                    [[maybe_unused]] std::string& value) {
    return DiskResult::Fail(ENOSYS);
  }
  /// setxattr(2) on the entry `path` names (links followed); `flags` as setxattr's.
  virtual DiskResult SetAttribute(const std::string& path, const std::string& name,
                                  const std::string& value, int flags) = 0;
  /// fchmodat(2) (flags 0), or fchmod(2) of `fd` when `path` is empty.
  virtual DiskResult ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) = 0;
  /// flock(2).
  virtual DiskResult Lock(int fd, int operation) = 0;
  /// realpath(3): the absolute path without links, "." or "..".
  virtual DiskResult RealPath(const std::string& path, std::string& resolved) = 0;
  /// getcwd(3): the process's current directory.
  virtual DiskResult CurrentDir(std::string& path) = 0;
  /// chdir(2): changes the process's current directory.
  virtual DiskResult ChangeDir(const std::string& path) = 0;
  /// readlinkat(2): the text of the symbolic link `path`, whatever its length.
  virtual DiskResult ReadLinkAt(int dir, const std::string& path, std::string& target) = 0;
  /// faccessat(2) with AT_EACCESS: whether the effective ids may `mode` (R_OK, W_OK ...) it.
  virtual DiskResult AccessAt(int dir, const std::string& path, int mode) = 0;
  /// fchown(2).
  virtual DiskResult ChangeOwner(int fd, uid_t owner, gid_t group) = 0;

  // The common short forms.
  /// open(2): OpenAt from the current directory.
  DiskResult Open(const std::string& path, int flags, mode_t mode = 0666) {
    return OpenAt(AT_FDCWD, path, flags, mode);
  }
  /// stat(2), following links.
  DiskResult Stat(const std::string& path, struct stat& st) {
    return StatAt(AT_FDCWD, path, st, 0);
  }
  /// lstat(2): a link itself.
  DiskResult LinkStat(const std::string& path, struct stat& st) {
    return StatAt(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW);
  }
  /// fstat(2) of an open descriptor.
  DiskResult FileStat(int fd, struct stat& st) { return StatAt(fd, "", st, AT_EMPTY_PATH); }
  /// unlink(2).
  DiskResult Unlink(const std::string& path) { return UnlinkAt(AT_FDCWD, path, 0); }
  /// mkdir(2).
  DiskResult MakeDir(const std::string& path, mode_t mode = 0777) {
    return MakeDirAt(AT_FDCWD, path, mode);
  }
  /// rmdir(2).
  DiskResult RemoveDir(const std::string& path) { return UnlinkAt(AT_FDCWD, path, AT_REMOVEDIR); }
  /// chmod(2).
  DiskResult ChangeMode(const std::string& path, mode_t mode) {
    return ChangeModeAt(AT_FDCWD, path, mode);
  }
  /// Writes all of `size` bytes, going on after short writes; the bytes written so far on a
  /// failure are in no result, as with a failed write(2).
  DiskResult WriteAll(int fd, const void* buffer, size_t size) {
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size) {
      const DiskResult r = Write(fd, bytes + done, size - done);
      if (!r.ok()) return r;
      if (r.value <= 0) return DiskResult::Fail(EIO);
      done += static_cast<size_t>(r.value);
    }
    return DiskResult::Ok(static_cast<int64_t>(done));
  }
};

}  // namespace tarnvex::pc
