// Disks that pass every call to another: a forwarding base, and one for tests that fails some.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <tarnvex/pc/devices.h>

namespace tarnvex::host {

// Kinds of disk call, so a fault can be aimed at one kind.
enum class DiskOp {
  kOpen,
  kRead,
  kWrite,
  kSeek,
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

// Passes every call to another disk once `Before` has let it through. A subclass overrides
// `Before` alone, to count calls, act at a chosen one or fail it.
class ForwardingDisk : public pc::Disk {
 public:
  explicit ForwardingDisk(pc::Disk& inner) : inner_(inner) {}

  pc::DiskResult OpenAt(int dir, const std::string& path, int flags, mode_t mode) final;
  pc::DiskResult Read(int fd, void* buffer, size_t size) final;
  pc::DiskResult Write(int fd, const void* buffer, size_t size) final;
  pc::DiskResult Seek(int fd, int64_t offset, int whence) final;
  pc::DiskResult Sync(int fd, bool data_only) final;
  pc::DiskResult Close(int fd) final;
  pc::DiskResult StatAt(int dir, const std::string& path, struct stat& st, int flags) final;
  pc::DiskResult RenameAt(int from_dir, const std::string& from, int to_dir, const std::string& to,
                          unsigned flags) final;
  pc::DiskResult LinkAt(int from_dir, const std::string& from, int to_dir, const std::string& to,
                        int flags) final;
  pc::DiskResult UnlinkAt(int dir, const std::string& path, int flags) final;
  pc::DiskResult MakeDirAt(int dir, const std::string& path, mode_t mode) final;
  pc::DiskResult List(const std::string& path, std::vector<pc::DiskEntry>& entries) final;
  pc::DiskResult FreeSpace(const std::string& path, struct statvfs& info) final;
  pc::DiskResult GetAttribute(const std::string& path, const std::string& name,
                              std::string& value) final;
  pc::DiskResult SetAttribute(const std::string& path, const std::string& name,
                              const std::string& value, int flags) final;
  pc::DiskResult ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) final;
  pc::DiskResult Lock(int fd, int operation) final;
  pc::DiskResult RealPath(const std::string& path, std::string& resolved) final;
  pc::DiskResult CurrentDir(std::string& path) final;
  pc::DiskResult ChangeDir(const std::string& path) final;
  pc::DiskResult ReadLinkAt(int dir, const std::string& path, std::string& target) final;
  pc::DiskResult AccessAt(int dir, const std::string& path, int mode) final;
  pc::DiskResult ChangeOwner(int fd, uid_t owner, gid_t group) final;

 protected:
  // Runs before every call of kind `call` on `path`: the path the call names (a rename's or a
  // link's old name, with its new one in `new_path`), or for a call on a descriptor the path
  // it was opened under (this disk remembers its opens; "" for one it did not open). Returns
  // 0 to pass the call on, or the errno code it fails with instead. A failed call does
  // nothing on the disk underneath, except Close, which still releases the descriptor (as
  // close(2) does when it reports an error).
  virtual int Before(DiskOp call, const std::string& path, const std::string& new_path) = 0;

 private:
  std::string PathOf(int fd) const;
  // The call `forward` makes, unless Before fails it.
  template <typename Call>
  pc::DiskResult Pass(DiskOp call, const std::string& path, Call forward);
  template <typename Call>
  pc::DiskResult Pass(DiskOp call, int fd, Call forward);

  pc::Disk& inner_;
  std::map<int, std::string> open_paths_;
};

// One planned failure: the `nth` call (from 1) of kind `op` whose path contains `path_part`
// fails with `error`; with `sticky`, that call and every later matching one fail. Calls on a
// descriptor match by the path it was opened under, a rename or a link by either name. An
// empty `path_part` matches every call of the kind.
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
class FaultyDisk : public ForwardingDisk {
 public:
  using ForwardingDisk::ForwardingDisk;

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

 protected:
  // Counts the call and returns the error it is to fail with, or 0 to pass it on.
  int Before(DiskOp call, const std::string& path, const std::string& new_path) override;

 private:
  struct Planned {
    DiskFault fault;
    int seen;  // matching calls so far
  };

  std::vector<Planned> faults_;
  std::map<DiskOp, int> calls_;
  int injected_ = 0;
  int total_calls_ = 0;
  int crash_after_ = -1;
};

}  // namespace tarnvex::host
