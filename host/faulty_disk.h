// A disk for tests that passes every call to another disk and fails chosen ones.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pc/devices.h"

namespace host {

// Kinds of disk call, so a fault can be aimed at one kind.
enum class DiskOp {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kTruncate,
  kSync,
  kClose,
  kStat,
  kRename,
  kLink,
  kUnlink,
  kMakeDir,
  kList,
  kFreeSpace,
  kGetAttribute,
  kSetAttribute,
  kRemoveAttribute,
  kChangeMode,
  kLock,
  kRealPath,
  kCurrentDir,
  kChangeDir,
  kReadLink,
  kAccess,
  kChangeOwner,
};

// Name of a kind for test output ("write", "sync" ...).
const char* DiskOpName(DiskOp op);

// One planned failure: the `nth` call (from 1) of kind `op` whose path contains `path_part`
// fails with `error`; with `sticky`, that call and every later matching one fail. Calls on a
// descriptor match by the path it was opened under (this disk remembers its opens). An empty
// `path_part` matches every call of the kind.
struct DiskFault {
  DiskOp op;
  int error;
  int nth = 1;
  std::string path_part{};
  bool sticky = false;
};

// Plug it where the program would have the POSIX disk:
//   host::FaultyDisk disk(host::SystemDisk());
//   disk.Inject({host::DiskOp::kWrite, ENOSPC});
//   machine.PlugDisk(&disk);
// A failed call does nothing on the disk underneath, except Close, which still releases the
// descriptor (as close(2) does when it reports an error).
class FaultyDisk : public pc::Disk {
 public:
  explicit FaultyDisk(pc::Disk& inner) : inner_(inner) {}

  void Inject(DiskFault fault) { faults_.push_back({std::move(fault), 0}); }
  // From this disk's point of view the process ends right after its `call`-th call (from
  // 1, of any kind): every later call fails with EIO and does nothing, except that Close
  // still lets the descriptor go, as the end of a process does (its locks with it).
  void CrashAfter(int call) { crash_after_ = call; }
  void Clear() {
    faults_.clear();
    crash_after_ = -1;
  }
  // Calls of every kind so far.
  int total_calls() const { return total_calls_; }
  // How many calls of a kind were made, failed ones included.
  int calls(DiskOp op) const;
  // How many calls were failed on purpose.
  int injected() const { return injected_; }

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
  struct Planned {
    DiskFault fault;
    int seen;  // matching calls so far
  };
  // Counts the call and returns the error it is to fail with, or 0 to pass it on.
  int Fails(DiskOp op, const std::string& path, const std::string& other_path = "");
  int FailsOn(DiskOp op, int fd);

  pc::Disk& inner_;
  std::vector<Planned> faults_;
  std::map<DiskOp, int> calls_;
  std::map<int, std::string> open_paths_;
  int injected_ = 0;
  int total_calls_ = 0;
  int crash_after_ = -1;
};

}  // namespace host
