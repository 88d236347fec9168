// Disks for tests: one that runs a hook before every call, one that lacks newer features.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/posix_disk.h"
#include "pc/devices.h"

namespace testing_support {

// The POSIX disk of a file system without unnamed files (O_TMPFILE) or without exchanging
// renames (RENAME_EXCHANGE), as older or simpler file systems are.
class LimitedDisk : public host::PosixDisk {
 public:
  struct Lacks {
    bool unnamed_files = false;
    bool exchange = false;
  };
  explicit LimitedDisk(Lacks lacks) : lacks_(lacks) {}

  pc::DiskResult OpenAt(int dir, const std::string& path, int flags, mode_t mode) override;
  pc::DiskResult RenameAt(int from_dir, const std::string& from, int to_dir, const std::string& to,
                          unsigned flags) override;

 private:
  Lacks lacks_;
};

// Passes every call to another disk after running `before` with the call's name ("open",
// "write" ...), so a test can act at the n-th call of a run: raise a signal, stop, count.
class HookDisk : public pc::Disk {
 public:
  HookDisk(pc::Disk& inner, std::function<void(const char* call)> before)
      : inner_(inner), before_(std::move(before)) {}

  pc::DiskResult OpenAt(int dir, const std::string& path, int flags, mode_t mode) override;
  pc::DiskResult Read(int fd, void* buffer, size_t size) override;
  pc::DiskResult Write(int fd, const void* buffer, size_t size) override;
  pc::DiskResult Seek(int fd, int64_t offset, int whence) override;
  pc::DiskResult Truncate(int fd, int64_t length) override;
  pc::DiskResult Sync(int fd, bool data_only) override;
  pc::DiskResult Close(int fd) override;
  pc::DiskResult StatAt(int dir, const std::string& path, struct stat& st, int flags) override;
  pc::DiskResult RenameAt(int from_dir, const std::string& from, int to_dir, const std::string& to,
                          unsigned flags) override;
  pc::DiskResult LinkAt(int from_dir, const std::string& from, int to_dir, const std::string& to,
                        int flags) override;
  pc::DiskResult UnlinkAt(int dir, const std::string& path, int flags) override;
  pc::DiskResult MakeDirAt(int dir, const std::string& path, mode_t mode) override;
  pc::DiskResult List(const std::string& path, std::vector<pc::DiskEntry>& entries) override;
  pc::DiskResult FreeSpace(const std::string& path, struct statvfs& info) override;
  pc::DiskResult GetAttribute(const std::string& path, const std::string& name,
                              std::string& value) override;
  pc::DiskResult SetAttribute(const std::string& path, const std::string& name,
                              const std::string& value, int flags) override;
  pc::DiskResult RemoveAttribute(const std::string& path, const std::string& name) override;
  pc::DiskResult ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) override;
  pc::DiskResult Lock(int fd, int operation) override;
  pc::DiskResult RealPath(const std::string& path, std::string& resolved) override;
  pc::DiskResult CurrentDir(std::string& path) override;
  pc::DiskResult ChangeDir(const std::string& path) override;
  pc::DiskResult ReadLinkAt(int dir, const std::string& path, std::string& target) override;
  pc::DiskResult AccessAt(int dir, const std::string& path, int mode) override;
  pc::DiskResult ChangeOwner(int fd, uid_t owner, gid_t group) override;

 private:
  pc::Disk& inner_;
  std::function<void(const char*)> before_;
};

}  // namespace testing_support
