// Disks for tests: one that runs a hook before every call, one that lacks newer features.
#include "tests/support/test_disks.h"

using namespace tarnvex;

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

int HookDisk::Before(host::DiskOp call, const std::string& /*path*/,
                     const std::string& /*new_path*/) {
  before_(host::DiskOpName(call));
  return 0;
}

}  // namespace testing_support
