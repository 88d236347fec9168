// The forwarding disk, and the fault-injecting disk that counts calls and fails planned ones.
#include "host/faulty_disk.h"

namespace tarnvex::host {

using pc::DiskResult;

// Names are found by position, so the list has to keep the order of DiskOp: kSync has value 4 and
// picks the fifth entry, "sync". A kind added to the enum needs its name at the same place here.
const char* DiskOpName(DiskOp op) {
  static constexpr const char* kNames[] = {
      "open",        "read",          "write",         "seek",        "sync",         "close",
      "stat",        "rename",        "link",          "unlink",      "mkdir",        "list",
      "free space",  "get attribute", "set attribute", "change mode", "lock",         "real path",
      "current dir", "change dir",    "read link",     "access",      "change owner",
  };
  return kNames[static_cast<size_t>(op)];
}

// Before decides first and `forward` runs only on 0, so after an injected failure the caller's
// buffers and output arguments are as they were. The lambdas may capture by reference because they
// run before Pass returns.
template <typename Call>
DiskResult ForwardingDisk::Pass(DiskOp call, const std::string& path, Call forward) {
  const int error = Before(call, path, "");
  return error != 0 ? DiskResult::Fail(error) : forward();
}

// Turns the descriptor into the path it was opened under, then takes the path overload, so both
// forms are counted and matched alike.
template <typename Call>
DiskResult ForwardingDisk::Pass(DiskOp call, int fd, Call forward) {
  return Pass(call, PathOf(fd), forward);
}

// Looks up with find, so asking about an unknown descriptor adds no entry. The empty string it
// then gives can match only faults with an empty `path_part`.
std::string ForwardingDisk::PathOf(int fd) const {
  const auto it = open_paths_.find(fd);
  return it == open_paths_.end() ? std::string() : it->second;
}

DiskResult ForwardingDisk::OpenAt(int dir, const std::string& path, int flags, mode_t mode) {
  DiskResult r = Pass(DiskOp::kOpen, path, [&] { return inner_.OpenAt(dir, path, flags, mode); });
  // Recorded only on success, and as the caller spelled it, without the directory `dir` stands
  // for. Assignment replaces any older entry if the system hands out the same number again.
  if (r.ok()) open_paths_[static_cast<int>(r.value)] = path;
  return r;
}

DiskResult ForwardingDisk::Read(int fd, void* buffer, size_t size) {
  return Pass(DiskOp::kRead, fd, [&] { return inner_.Read(fd, buffer, size); });
}

DiskResult ForwardingDisk::Write(int fd, const void* buffer, size_t size) {
  return Pass(DiskOp::kWrite, fd, [&] { return inner_.Write(fd, buffer, size); });
}

DiskResult ForwardingDisk::Seek(int fd, int64_t offset, int whence) {
  return Pass(DiskOp::kSeek, fd, [&] { return inner_.Seek(fd, offset, whence); });
}

DiskResult ForwardingDisk::Sync(int fd, bool data_only) {
  return Pass(DiskOp::kSync, fd, [&] { return inner_.Sync(fd, data_only); });
}

// Does not go through Pass, because the inner disk has to close the descriptor even when Before
// asks for a failure.
DiskResult ForwardingDisk::Close(int fd) {
  // The path must be looked up before the erase below forgets it.
  const int e = Before(DiskOp::kClose, PathOf(fd), "");
  open_paths_.erase(fd);
  DiskResult r = inner_.Close(fd);
  // A planned error hides the inner disk's own result.
  return e != 0 ? DiskResult::Fail(e) : r;
}

DiskResult ForwardingDisk::StatAt(int dir, const std::string& path, struct stat& st, int flags) {
  // With an empty path the call is about `dir` itself, so Before sees the path that descriptor was
  // opened under, while the inner disk still gets the empty path.
  return Pass(DiskOp::kStat, path.empty() ? PathOf(dir) : path,
              [&] { return inner_.StatAt(dir, path, st, flags); });
}

DiskResult ForwardingDisk::RenameAt(int from_dir, const std::string& from, int to_dir,
                                    const std::string& to, unsigned flags) {
  // Calls Before directly because Pass hands on one name only, and a fault may match either.
  if (const int e = Before(DiskOp::kRename, from, to)) return DiskResult::Fail(e);
  return inner_.RenameAt(from_dir, from, to_dir, to, flags);
}

DiskResult ForwardingDisk::LinkAt(int from_dir, const std::string& from, int to_dir,
                                  const std::string& to, int flags) {
  if (const int e = Before(DiskOp::kLink, from, to)) return DiskResult::Fail(e);
  return inner_.LinkAt(from_dir, from, to_dir, to, flags);
}

DiskResult ForwardingDisk::UnlinkAt(int dir, const std::string& path, int flags) {
  return Pass(DiskOp::kUnlink, path, [&] { return inner_.UnlinkAt(dir, path, flags); });
}

DiskResult ForwardingDisk::MakeDirAt(int dir, const std::string& path, mode_t mode) {
  return Pass(DiskOp::kMakeDir, path, [&] { return inner_.MakeDirAt(dir, path, mode); });
}

DiskResult ForwardingDisk::List(const std::string& path, std::vector<pc::DiskEntry>& entries) {
  return Pass(DiskOp::kList, path, [&] { return inner_.List(path, entries); });
}

DiskResult ForwardingDisk::FreeSpace(const std::string& path, struct statvfs& info) {
  return Pass(DiskOp::kFreeSpace, path, [&] { return inner_.FreeSpace(path, info); });
}

DiskResult ForwardingDisk::GetAttribute(const std::string& path, const std::string& name,
                                        std::string& value) {
  return Pass(DiskOp::kGetAttribute, path, [&] { return inner_.GetAttribute(path, name, value); });
}

DiskResult ForwardingDisk::SetAttribute(const std::string& path, const std::string& name,
                                        const std::string& value, int flags) {
  return Pass(DiskOp::kSetAttribute, path,
              [&] { return inner_.SetAttribute(path, name, value, flags); });
}

DiskResult ForwardingDisk::ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) {
  // As in StatAt, an empty path means the descriptor itself and is matched by its opening path.
  return Pass(DiskOp::kChangeMode, path.empty() ? PathOf(fd_or_dir) : path,
              [&] { return inner_.ChangeModeAt(fd_or_dir, path, mode); });
}

DiskResult ForwardingDisk::Lock(int fd, int operation) {
  return Pass(DiskOp::kLock, fd, [&] { return inner_.Lock(fd, operation); });
}

DiskResult ForwardingDisk::RealPath(const std::string& path, std::string& resolved) {
  return Pass(DiskOp::kRealPath, path, [&] { return inner_.RealPath(path, resolved); });
}

DiskResult ForwardingDisk::CurrentDir(std::string& path) {
  // `path` is output only, so Before gets an empty name and a fault with a `path_part` never hits
  // this call.
  return Pass(DiskOp::kCurrentDir, "", [&] { return inner_.CurrentDir(path); });
}

DiskResult ForwardingDisk::ChangeDir(const std::string& path) {
  return Pass(DiskOp::kChangeDir, path, [&] { return inner_.ChangeDir(path); });
}

DiskResult ForwardingDisk::ReadLinkAt(int dir, const std::string& path, std::string& target) {
  return Pass(DiskOp::kReadLink, path, [&] { return inner_.ReadLinkAt(dir, path, target); });
}

DiskResult ForwardingDisk::AccessAt(int dir, const std::string& path, int mode) {
  return Pass(DiskOp::kAccess, path, [&] { return inner_.AccessAt(dir, path, mode); });
}

DiskResult ForwardingDisk::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return Pass(DiskOp::kChangeOwner, fd, [&] { return inner_.ChangeOwner(fd, owner, group); });
}

int FaultyDisk::calls(DiskOp op) const {
  // A kind not called yet has no entry and counts as 0; find keeps this const query from adding
  // one.
  const auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

int FaultyDisk::Before(DiskOp call, const std::string& path, const std::string& new_path) {
  // Counted before any decision, so failed calls are included and the crash test below sees this
  // call's own number.
  ++calls_[call];
  ++total_calls_;
  // After CrashAfter(3), calls 1 to 3 go on and the 4th fails, since 4 > 3; -1 turns this off.
  // Returning here leaves the `seen` counts of planned faults unchanged.
  if (crash_after_ >= 0 && total_calls_ > crash_after_) {
    ++injected_;
    return EIO;
  }
  int error = 0;
  for (auto& planned : faults_) {
    const DiskFault& f = planned.fault;
    if (f.op != call) continue;
    if (!f.path_part.empty() && path.find(f.path_part) == std::string::npos &&
        new_path.find(f.path_part) == std::string::npos) {
      continue;
    }
    // The loop goes on after an error is found, so each matching fault counts this call even when
    // another one fails it. The earliest injected fault that is due supplies the error.
    ++planned.seen;
    // With `nth` 2, the first match passes and the second fails; the third fails only if `sticky`
    // is set.
    if (error == 0 && (planned.seen == f.nth || (f.sticky && planned.seen > f.nth))) {
      error = f.error;
    }
  }
  // One failed call adds one, however many faults were due on it.
  if (error != 0) ++injected_;
  return error;
}

}  // namespace tarnvex::host
