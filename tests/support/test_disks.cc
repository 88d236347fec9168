// Disks for tests: one that runs a hook before every call, one that lacks newer features.
#include "tests/support/test_disks.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

namespace testing_support {

pc::DiskResult LimitedDisk::OpenAt(int dir, const std::string& path, int flags, mode_t mode) {
  if (lacks_.unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
    return pc::DiskResult::Fail(EOPNOTSUPP);
  }
  return PosixDisk::OpenAt(dir, path, flags, mode);
}

pc::DiskResult LimitedDisk::RenameAt(int from_dir, const std::string& from, int to_dir,
                                     const std::string& to, unsigned flags) {
  if (lacks_.exchange && (flags & RENAME_EXCHANGE) != 0) return pc::DiskResult::Fail(EINVAL);
  return PosixDisk::RenameAt(from_dir, from, to_dir, to, flags);
}

pc::DiskResult HookDisk::OpenAt(int dir, const std::string& path, int flags, mode_t mode) {
  before_("open");
  return inner_.OpenAt(dir, path, flags, mode);
}

pc::DiskResult HookDisk::Read(int fd, void* buffer, size_t size) {
  before_("read");
  return inner_.Read(fd, buffer, size);
}

pc::DiskResult HookDisk::Write(int fd, const void* buffer, size_t size) {
  before_("write");
  return inner_.Write(fd, buffer, size);
}

pc::DiskResult HookDisk::Seek(int fd, int64_t offset, int whence) {
  before_("seek");
  return inner_.Seek(fd, offset, whence);
}

pc::DiskResult HookDisk::Truncate(int fd, int64_t length) {
  before_("truncate");
  return inner_.Truncate(fd, length);
}

pc::DiskResult HookDisk::Sync(int fd, bool data_only) {
  before_("sync");
  return inner_.Sync(fd, data_only);
}

pc::DiskResult HookDisk::Close(int fd) {
  before_("close");
  return inner_.Close(fd);
}

pc::DiskResult HookDisk::StatAt(int dir, const std::string& path, struct stat& st, int flags) {
  before_("stat");
  return inner_.StatAt(dir, path, st, flags);
}

pc::DiskResult HookDisk::RenameAt(int from_dir, const std::string& from, int to_dir,
                                  const std::string& to, unsigned flags) {
  before_("rename");
  return inner_.RenameAt(from_dir, from, to_dir, to, flags);
}

pc::DiskResult HookDisk::LinkAt(int from_dir, const std::string& from, int to_dir,
                                const std::string& to, int flags) {
  before_("link");
  return inner_.LinkAt(from_dir, from, to_dir, to, flags);
}

pc::DiskResult HookDisk::UnlinkAt(int dir, const std::string& path, int flags) {
  before_("unlink");
  return inner_.UnlinkAt(dir, path, flags);
}

pc::DiskResult HookDisk::MakeDirAt(int dir, const std::string& path, mode_t mode) {
  before_("mkdir");
  return inner_.MakeDirAt(dir, path, mode);
}

pc::DiskResult HookDisk::List(const std::string& path, std::vector<pc::DiskEntry>& entries) {
  before_("list");
  return inner_.List(path, entries);
}

pc::DiskResult HookDisk::FreeSpace(const std::string& path, struct statvfs& info) {
  before_("free space");
  return inner_.FreeSpace(path, info);
}

pc::DiskResult HookDisk::GetAttribute(const std::string& path, const std::string& name,
                                      std::string& value) {
  before_("get attribute");
  return inner_.GetAttribute(path, name, value);
}

pc::DiskResult HookDisk::SetAttribute(const std::string& path, const std::string& name,
                                      const std::string& value, int flags) {
  before_("set attribute");
  return inner_.SetAttribute(path, name, value, flags);
}

pc::DiskResult HookDisk::RemoveAttribute(const std::string& path, const std::string& name) {
  before_("remove attribute");
  return inner_.RemoveAttribute(path, name);
}

pc::DiskResult HookDisk::ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) {
  before_("change mode");
  return inner_.ChangeModeAt(fd_or_dir, path, mode);
}

pc::DiskResult HookDisk::Lock(int fd, int operation) {
  before_("lock");
  return inner_.Lock(fd, operation);
}

pc::DiskResult HookDisk::RealPath(const std::string& path, std::string& resolved) {
  before_("real path");
  return inner_.RealPath(path, resolved);
}

pc::DiskResult HookDisk::CurrentDir(std::string& path) {
  before_("current dir");
  return inner_.CurrentDir(path);
}

pc::DiskResult HookDisk::ChangeDir(const std::string& path) {
  before_("change dir");
  return inner_.ChangeDir(path);
}

pc::DiskResult HookDisk::ReadLinkAt(int dir, const std::string& path, std::string& target) {
  before_("read link");
  return inner_.ReadLinkAt(dir, path, target);
}

pc::DiskResult HookDisk::AccessAt(int dir, const std::string& path, int mode) {
  before_("access");
  return inner_.AccessAt(dir, path, mode);
}

pc::DiskResult HookDisk::ChangeOwner(int fd, uid_t owner, gid_t group) {
  before_("change owner");
  return inner_.ChangeOwner(fd, owner, group);
}

}  // namespace testing_support
