// Disks for tests: one that runs a hook before every call, one that lacks newer features.
#pragma once

#include <functional>
#include <string>

#include <tarnvex/pc/devices.h>

#include "host/faulty_disk.h"
#include "host/posix_disk.h"

using namespace tarnvex;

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
class HookDisk : public host::ForwardingDisk {
 public:
  HookDisk(pc::Disk& inner, std::function<void(const char* call)> before)
      : ForwardingDisk(inner), before_(std::move(before)) {}

 protected:
  int Before(host::DiskOp call, const std::string& path, const std::string& new_path) override;

 private:
  std::function<void(const char*)> before_;
};

}  // namespace testing_support
