// The POSIX disk: thin calls that turn errno into a DiskResult, retrying on EINTR.
#include "host/posix_disk.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace tarnvex::host {

namespace {

using pc::DiskResult;

// The result of a call that returns -1 and sets errno on failure.
DiskResult Check(int64_t value) {
  return value < 0 ? DiskResult::Fail(errno) : DiskResult::Ok(value);
}

template <typename Call>
DiskResult Retry(Call call) {
  int64_t value;
  do {
    value = static_cast<int64_t>(call());
  } while (value < 0 && errno == EINTR);
  return Check(value);
}

}  // namespace

DiskResult PosixDisk::OpenAt(int dir, const std::string& path, int flags, mode_t mode) {
  return Retry([&] { return openat(dir, path.c_str(), flags | O_CLOEXEC, mode); });
}

DiskResult PosixDisk::Read(int fd, void* buffer, size_t size) {
  return Retry([&] { return read(fd, buffer, size); });
}

DiskResult PosixDisk::Write(int fd, const void* buffer, size_t size) {
  return Retry([&] { return write(fd, buffer, size); });
}

DiskResult PosixDisk::Seek(int fd, int64_t offset, int whence) {
  return Check(lseek(fd, offset, whence));
}

DiskResult PosixDisk::Sync(int fd, bool data_only) {
  return Retry([&] { return data_only ? fdatasync(fd) : fsync(fd); });
}

DiskResult PosixDisk::Close(int fd) {
  // Linux releases the descriptor even when close fails, so it is never retried.
  const int r = close(fd);
  if (r < 0 && errno == EINTR) return DiskResult::Ok();
  return Check(r);
}

DiskResult PosixDisk::StatAt(int dir, const std::string& path, struct stat& st, int flags) {
  return Check(fstatat(dir, path.c_str(), &st, flags));
}

DiskResult PosixDisk::RenameAt(int from_dir, const std::string& from, int to_dir,
                               const std::string& to, unsigned flags) {
  if (flags == 0) return Check(renameat(from_dir, from.c_str(), to_dir, to.c_str()));
  return Check(renameat2(from_dir, from.c_str(), to_dir, to.c_str(), flags));
}

DiskResult PosixDisk::LinkAt(int from_dir, const std::string& from, int to_dir,
                             const std::string& to, int flags) {
  return Check(linkat(from_dir, from.c_str(), to_dir, to.c_str(), flags));
}

DiskResult PosixDisk::UnlinkAt(int dir, const std::string& path, int flags) {
  return Check(unlinkat(dir, path.c_str(), flags));
}

DiskResult PosixDisk::MakeDirAt(int dir, const std::string& path, mode_t mode) {
  return Check(mkdirat(dir, path.c_str(), mode));
}

DiskResult PosixDisk::List(const std::string& path, std::vector<pc::DiskEntry>& entries) {
  const int fd = openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DiskResult::Fail(errno);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), closedir);
  if (!dir) {
    const int error = errno;
    close(fd);
    return DiskResult::Fail(error);
  }
  // A listing entry starts out as DT_UNKNOWN, which pc/devices.h writes as 0.
  static_assert(DT_UNKNOWN == 0);
  entries.clear();
  errno = 0;
  while (const dirent* e = readdir(dir.get())) {
    const std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    pc::DiskEntry entry{std::string(name), e->d_type, e->d_ino};
    if (entry.type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.type = static_cast<unsigned char>(IFTODT(st.st_mode));
      }
    }
    entries.push_back(std::move(entry));
    errno = 0;
  }
  if (errno != 0) return DiskResult::Fail(errno);
  return DiskResult::Ok(static_cast<int64_t>(entries.size()));
}

DiskResult PosixDisk::FreeSpace(const std::string& path, struct statvfs& info) {
  return Retry([&] { return statvfs(path.c_str(), &info); });
}

namespace {

// Reads an attribute through `get(buffer, size)`, which answers as getxattr does. Most
// attributes are short: one read into a buffer of that size, and only a longer one is
// measured first. It may change size between the probe and the read; ERANGE means try
// again. `refused()`, asked when the first read fails, tells a call the kernel refuses
// (ENOSYS to the caller).
template <typename Get, typename Refused>
DiskResult ReadAttribute(const Get& get, std::string& value, const Refused& refused) {
  char small[256];
  const ssize_t quick = get(small, sizeof small);
  if (quick >= 0) {
    value.assign(small, static_cast<size_t>(quick));
    return DiskResult::Ok(quick);
  }
  if (refused()) return DiskResult::Fail(ENOSYS);
  if (errno != ERANGE) return DiskResult::Fail(errno);
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return DiskResult::Fail(errno);
    value.resize(static_cast<size_t>(size));
    const ssize_t got = get(value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      return DiskResult::Ok(got);
    }
    if (errno != ERANGE) return DiskResult::Fail(errno);
  }
}

}  // namespace

DiskResult PosixDisk::GetAttribute(const std::string& path, const std::string& name,
                                   std::string& value) {
  return ReadAttribute(
      [&](void* buffer, size_t size) { return getxattr(path.c_str(), name.c_str(), buffer, size); },
      value, [] { return false; });
}

namespace {

// getxattrat(2) came with Linux 6.13, after the C library's headers here: its number is the
// same on every architecture that numbers its calls in common since 5.1 (all but alpha).
#if defined(SYS_getxattrat)
constexpr long kGetAttributeAt = SYS_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv) || defined(__i386__) || \
    defined(__arm__) || defined(__powerpc__) || defined(__s390__) || defined(__loongarch__)
constexpr long kGetAttributeAt = 464;
#else
constexpr long kGetAttributeAt = -1;
#endif

// The kernel's struct xattr_args.
struct AttributeArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

// Cleared for good once the kernel, or a filter of system calls before it, refuses the call.
std::atomic<bool> g_attribute_at{kGetAttributeAt >= 0};

ssize_t GetAttributeAtCall(int dir, const std::string& path, const std::string& name, void* value,
                           size_t size) {
  AttributeArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
  return syscall(kGetAttributeAt, dir, path.c_str(), 0u, name.c_str(), &args, sizeof args);
}

}  // namespace

DiskResult PosixDisk::GetAttributeAt(int dir, const std::string& path, const std::string& name,
                                     std::string& value) {
  if (!g_attribute_at.load(std::memory_order_relaxed)) return DiskResult::Fail(ENOSYS);
  // Read as GetAttribute reads. A kernel without the call says ENOSYS; a filter of calls
  // may say EPERM, which getxattr itself never gives for reading: either way the caller
  // reads by path, from here on without trying again.
  const auto refused = [] {
    if (errno != ENOSYS && errno != EPERM) return false;
    g_attribute_at.store(false, std::memory_order_relaxed);
    return true;
  };
  return ReadAttribute(
      [&](void* buffer, size_t size) { return GetAttributeAtCall(dir, path, name, buffer, size); },
      value, refused);
}

DiskResult PosixDisk::SetAttribute(const std::string& path, const std::string& name,
                                   const std::string& value, int flags) {
  return Check(setxattr(path.c_str(), name.c_str(), value.data(), value.size(), flags));
}

DiskResult PosixDisk::ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) {
  if (path.empty()) return Check(fchmod(fd_or_dir, mode));
  return Check(fchmodat(fd_or_dir, path.c_str(), mode, 0));
}

DiskResult PosixDisk::Lock(int fd, int operation) {
  return Retry([&] { return flock(fd, operation); });
}

DiskResult PosixDisk::RealPath(const std::string& path, std::string& resolved) {
  std::unique_ptr<char, void (*)(void*)> full(realpath(path.c_str(), nullptr), std::free);
  if (!full) return DiskResult::Fail(errno);
  resolved = full.get();
  return DiskResult::Ok();
}

DiskResult PosixDisk::CurrentDir(std::string& path) {
  std::unique_ptr<char, void (*)(void*)> cwd(getcwd(nullptr, 0), std::free);
  if (!cwd) return DiskResult::Fail(errno);
  path = cwd.get();
  return DiskResult::Ok();
}

DiskResult PosixDisk::ChangeDir(const std::string& path) { return Check(chdir(path.c_str())); }

PosixDisk& SystemDisk() {
  static PosixDisk disk;
  return disk;
}

DiskResult PosixDisk::ReadLinkAt(int dir, const std::string& path, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = readlinkat(dir, path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return DiskResult::Fail(errno);
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      target = std::move(buffer);
      return DiskResult::Ok(n);
    }
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with room to spare
  }
}

DiskResult PosixDisk::AccessAt(int dir, const std::string& path, int mode) {
  return Check(faccessat(dir, path.c_str(), mode, AT_EACCESS));
}

DiskResult PosixDisk::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return Check(fchown(fd, owner, group));
}

}  // namespace tarnvex::host
