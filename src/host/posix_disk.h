// The disk of the real machine: each call is the POSIX call it is named after.
#pragma once

#include <tarnvex/pc/devices.h>

#include "pc/internal.h"

namespace tarnvex::host {

// Carries out pc::Disk with POSIX calls, returning the call's value on success and errno on
// failure as a DiskResult. Reads, writes, syncs and locks start again when a signal interrupts
// them. The object holds no descriptors of its own: one returned by OpenAt stays open until the
// caller passes it to Close. The current directory belongs to the whole process, so ChangeDir
// affects every relative path in it.
class PosixDisk : public pc::Disk {
 public:
  pc::DiskResult OpenAt(int dir, const std::string& path, int flags, mode_t mode) override;
  pc::DiskResult Read(int fd, void* buffer, size_t size) override;
  // May write fewer bytes than asked; the count comes back as it is, and the caller has to
  // continue from there.
  pc::DiskResult Write(int fd, const void* buffer, size_t size) override;
  pc::DiskResult Seek(int fd, int64_t offset, int whence) override;
  pc::DiskResult Sync(int fd, bool data_only) override;
  pc::DiskResult Close(int fd) override;
  pc::DiskResult StatAt(int dir, const std::string& path, struct stat& st, int flags) override;
  pc::DiskResult RenameAt(int from_dir, const std::string& from, int to_dir, const std::string& to,
                          unsigned flags) override;
  pc::DiskResult LinkAt(int from_dir, const std::string& from, int to_dir, const std::string& to,
                        int flags) override;
  pc::DiskResult UnlinkAt(int dir, const std::string& path, int flags) override;
  pc::DiskResult MakeDirAt(int dir, const std::string& path, mode_t mode) override;
  // Leaves `entries` untouched if the directory can't be opened, but a failure midway leaves a
  // partial list.
  pc::DiskResult List(const std::string& path, std::vector<pc::DiskEntry>& entries) override;
  pc::DiskResult FreeSpace(const std::string& path, struct statvfs& info) override;
  pc::DiskResult GetAttribute(const std::string& path, const std::string& name,
                              std::string& value) override;
  pc::DiskResult GetAttributeAt(int dir, const std::string& path, const std::string& name,
                                std::string& value) final;
  pc::DiskResult SetAttribute(const std::string& path, const std::string& name,
                              const std::string& value, int flags) override;
  // An empty path changes the mode of the open descriptor itself.
  pc::DiskResult ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) override;
  pc::DiskResult Lock(int fd, int operation) override;
  pc::DiskResult RealPath(const std::string& path, std::string& resolved) override;
  pc::DiskResult CurrentDir(std::string& path) override;
  pc::DiskResult ChangeDir(const std::string& path) override;
  pc::DiskResult ReadLinkAt(int dir, const std::string& path, std::string& target) override;
  pc::DiskResult AccessAt(int dir, const std::string& path, int mode) override;
  pc::DiskResult ChangeOwner(int fd, uid_t owner, gid_t group) override;
};

// The one POSIX disk of the process, which every host plugs into a machine that has none.
TARNVEX_INTERNAL PosixDisk& SystemDisk();

}  // namespace tarnvex::host
