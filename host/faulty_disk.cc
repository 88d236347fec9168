// The fault-injecting disk: counts calls by kind and fails the planned ones.
#include "host/faulty_disk.h"

namespace host {

using pc::DiskResult;

// The enum value is the index, so the names must stay in the order of DiskOp's values, and a new
// kind needs its name at the same position.
const char* DiskOpName(DiskOp op) {
  static constexpr const char* kNames[] = {
      "open",
      "read",
      "write",
      "seek",
      "truncate",
      "sync",
      "close",
      "stat",
      "rename",
      "link",
      "unlink",
      "mkdir",
      "list",
      "free space",
      "get attribute",
      "set attribute",
      "remove attribute",
      "change mode",
      "lock",
      "real path",
      "current dir",
      "change dir",
      "read link",
      "access",
      "change owner",
  };
  return kNames[static_cast<size_t>(op)];
}

// Looks up without inserting: a kind that was not called yet gives 0.
int FaultyDisk::calls(DiskOp op) const {
  const auto it = calls_.find(op);
  return it == calls_.end() ? 0 : it->second;
}

// Decides the fate of one call: 0 lets it through, anything else is the errno to report. The call
// is counted first, so failed calls are part of calls_ and total_calls_ too.
int FaultyDisk::Fails(DiskOp op, const std::string& path, const std::string& other_path) {
  ++calls_[op];
  ++total_calls_;
  // With crash_after_ at 3, calls 1 to 3 go on to the planned faults and the 4th and later ones
  // get EIO; 0 fails from the first call and a negative value turns this off. Returning here
  // leaves the plans' seen counts as they are.
  if (crash_after_ >= 0 && total_calls_ > crash_after_) {
    ++injected_;
    return EIO;
  }
  int error = 0;
  for (auto& planned : faults_) {
    const DiskFault& f = planned.fault;
    if (f.op != op) continue;
    // An empty path_part matches any path. Otherwise it may occur in either name, so a rename or
    // link can be picked by its source or its target.
    if (!f.path_part.empty() && path.find(f.path_part) == std::string::npos &&
        other_path.find(f.path_part) == std::string::npos) {
      continue;
    }
    // Each plan counts only the calls that match it, and the loop goes on after an error is found
    // so that later plans keep their count. With nth 2, the second match fails; a sticky plan also
    // fails the third and those after it. When two plans fall due on one call, the earlier one
    // gives the error.
    ++planned.seen;
    if (error == 0 && (planned.seen == f.nth || (f.sticky && planned.seen > f.nth))) {
      error = f.error;
    }
  }
  if (error != 0) ++injected_;
  return error;
}

// Descriptor calls are matched by the path the descriptor was opened with. A descriptor not in
// open_paths_ gives an empty path, which only a plan without path_part can match.
int FaultyDisk::FailsOn(DiskOp op, int fd) {
  const auto it = open_paths_.find(fd);
  return Fails(op, it == open_paths_.end() ? std::string() : it->second);
}

DiskResult FaultyDisk::OpenAt(int dir, const std::string& path, int flags, mode_t mode) {
  // A planned failure returns before the inner disk is asked, so no file is created or opened.
  if (const int e = Fails(DiskOp::kOpen, path)) return DiskResult::Fail(e);
  DiskResult r = inner_.OpenAt(dir, path, flags, mode);
  // The path is kept as the caller gave it, relative to dir or not. RenameAt does not update it,
  // so later faults on this descriptor still match the name used here.
  if (r.ok()) open_paths_[static_cast<int>(r.value)] = path;
  return r;
}

DiskResult FaultyDisk::Read(int fd, void* buffer, size_t size) {
  if (const int e = FailsOn(DiskOp::kRead, fd)) return DiskResult::Fail(e);
  return inner_.Read(fd, buffer, size);
}

// An injected failure writes nothing at all; it does not imitate a short write.
DiskResult FaultyDisk::Write(int fd, const void* buffer, size_t size) {
  if (const int e = FailsOn(DiskOp::kWrite, fd)) return DiskResult::Fail(e);
  return inner_.Write(fd, buffer, size);
}

DiskResult FaultyDisk::Seek(int fd, int64_t offset, int whence) {
  if (const int e = FailsOn(DiskOp::kSeek, fd)) return DiskResult::Fail(e);
  return inner_.Seek(fd, offset, whence);
}

DiskResult FaultyDisk::Truncate(int fd, int64_t length) {
  if (const int e = FailsOn(DiskOp::kTruncate, fd)) return DiskResult::Fail(e);
  return inner_.Truncate(fd, length);
}

// Full and data-only syncs share one kind and one count.
DiskResult FaultyDisk::Sync(int fd, bool data_only) {
  if (const int e = FailsOn(DiskOp::kSync, fd)) return DiskResult::Fail(e);
  return inner_.Sync(fd, data_only);
}

DiskResult FaultyDisk::Close(int fd) {
  // The fault is looked up before the entry is erased, since it needs the path. The inner close
  // happens even when a failure is planned, so the descriptor is not leaked, and the injected
  // error then replaces the inner result. Erasing keeps a reused descriptor number from matching
  // the old path.
  const int e = FailsOn(DiskOp::kClose, fd);
  open_paths_.erase(fd);
  DiskResult r = inner_.Close(fd);
  return e != 0 ? DiskResult::Fail(e) : r;
}

DiskResult FaultyDisk::StatAt(int dir, const std::string& path, struct stat& st, int flags) {
  // With an empty path the call is about dir itself, so the fault is matched by the path that
  // descriptor was opened with.
  const int e = path.empty() ? FailsOn(DiskOp::kStat, dir) : Fails(DiskOp::kStat, path);
  if (e != 0) return DiskResult::Fail(e);
  return inner_.StatAt(dir, path, st, flags);
}

DiskResult FaultyDisk::RenameAt(int from_dir, const std::string& from, int to_dir,
                                const std::string& to, unsigned flags) {
  if (const int e = Fails(DiskOp::kRename, from, to)) return DiskResult::Fail(e);
  return inner_.RenameAt(from_dir, from, to_dir, to, flags);
}

DiskResult FaultyDisk::LinkAt(int from_dir, const std::string& from, int to_dir,
                              const std::string& to, int flags) {
  if (const int e = Fails(DiskOp::kLink, from, to)) return DiskResult::Fail(e);
  return inner_.LinkAt(from_dir, from, to_dir, to, flags);
}

DiskResult FaultyDisk::UnlinkAt(int dir, const std::string& path, int flags) {
  if (const int e = Fails(DiskOp::kUnlink, path)) return DiskResult::Fail(e);
  return inner_.UnlinkAt(dir, path, flags);
}

DiskResult FaultyDisk::MakeDirAt(int dir, const std::string& path, mode_t mode) {
  if (const int e = Fails(DiskOp::kMakeDir, path)) return DiskResult::Fail(e);
  return inner_.MakeDirAt(dir, path, mode);
}

// On an injected failure entries is left as the caller passed it.
DiskResult FaultyDisk::List(const std::string& path, std::vector<pc::DiskEntry>& entries) {
  if (const int e = Fails(DiskOp::kList, path)) return DiskResult::Fail(e);
  return inner_.List(path, entries);
}

DiskResult FaultyDisk::FreeSpace(const std::string& path, struct statvfs& info) {
  if (const int e = Fails(DiskOp::kFreeSpace, path)) return DiskResult::Fail(e);
  return inner_.FreeSpace(path, info);
}

// Faults on the attribute calls match the file's path; the attribute's name plays no part.
DiskResult FaultyDisk::GetAttribute(const std::string& path, const std::string& name,
                                    std::string& value) {
  if (const int e = Fails(DiskOp::kGetAttribute, path)) return DiskResult::Fail(e);
  return inner_.GetAttribute(path, name, value);
}

DiskResult FaultyDisk::SetAttribute(const std::string& path, const std::string& name,
                                    const std::string& value, int flags) {
  if (const int e = Fails(DiskOp::kSetAttribute, path)) return DiskResult::Fail(e);
  return inner_.SetAttribute(path, name, value, flags);
}

DiskResult FaultyDisk::RemoveAttribute(const std::string& path, const std::string& name) {
  if (const int e = Fails(DiskOp::kRemoveAttribute, path)) return DiskResult::Fail(e);
  return inner_.RemoveAttribute(path, name);
}

DiskResult FaultyDisk::ChangeModeAt(int fd_or_dir, const std::string& path, mode_t mode) {
  const int e =
      path.empty() ? FailsOn(DiskOp::kChangeMode, fd_or_dir) : Fails(DiskOp::kChangeMode, path);
  if (e != 0) return DiskResult::Fail(e);
  return inner_.ChangeModeAt(fd_or_dir, path, mode);
}

DiskResult FaultyDisk::Lock(int fd, int operation) {
  if (const int e = FailsOn(DiskOp::kLock, fd)) return DiskResult::Fail(e);
  return inner_.Lock(fd, operation);
}

DiskResult FaultyDisk::RealPath(const std::string& path, std::string& resolved) {
  if (const int e = Fails(DiskOp::kRealPath, path)) return DiskResult::Fail(e);
  return inner_.RealPath(path, resolved);
}

DiskResult FaultyDisk::CurrentDir(std::string& path) {
  // There is no path to match, so only a plan with an empty path_part can fail this call.
  if (const int e = Fails(DiskOp::kCurrentDir, "")) return DiskResult::Fail(e);
  return inner_.CurrentDir(path);
}

DiskResult FaultyDisk::ChangeDir(const std::string& path) {
  if (const int e = Fails(DiskOp::kChangeDir, path)) return DiskResult::Fail(e);
  return inner_.ChangeDir(path);
}

DiskResult FaultyDisk::ReadLinkAt(int dir, const std::string& path, std::string& target) {
  if (const int e = Fails(DiskOp::kReadLink, path)) return DiskResult::Fail(e);
  return inner_.ReadLinkAt(dir, path, target);
}

DiskResult FaultyDisk::AccessAt(int dir, const std::string& path, int mode) {
  if (const int e = Fails(DiskOp::kAccess, path)) return DiskResult::Fail(e);
  return inner_.AccessAt(dir, path, mode);
}

DiskResult FaultyDisk::ChangeOwner(int fd, uid_t owner, gid_t group) {
  if (const int e = FailsOn(DiskOp::kChangeOwner, fd)) return DiskResult::Fail(e);
  return inner_.ChangeOwner(fd, owner, group);
}

}  // namespace host
