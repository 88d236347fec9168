// Output files that replace their targets whole, alone or several together, or not at all.
#include "runtime/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <random>
#include <tuple>
#include <vector>

#include "pc/machine.h"
#include "pc/pending_files.h"
#include "runtime/errors.h"
#include "runtime/file_error.h"
#include "runtime/quote.h"

namespace runtime {

namespace {

constexpr size_t kWriteOut = 1 << 16;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of symbolic links
constexpr int kNameTries = 100;

// Catchable signals wait while a name is made or targets are replaced, so a handler never
// finds the work half done; faults are left alone, as blocking them would hide a crash.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
      sigdelset(&set, sig);
    }
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_{};
};

// The descriptor a path names when it is one of the process's own (/dev/stdout,
// /dev/stderr, /dev/fd/N, /proc/self/fd/N), or -1.
int OwnDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) continue;
    const char* first = path.data() + prefix.size();
    const char* last = path.data() + path.size();
    int fd = -1;
    const auto [end, error] = std::from_chars(first, last, fd);
    if (error == std::errc() && end == last && fd >= 0) return fd;
  }
  return -1;
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A short hidden name, not made from the target's, so that a target name of any length
// leaves room for it.
std::string TempName() {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".tv";
  for (int i = 0; i < 8; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

// The file an output name ends at: symbolic links followed one by one, so that a dangling
// link creates the file it names and a link to our own descriptor is seen as one.
struct Target {
  std::string path;
  int own_fd = -1;
  bool exists = false;
  struct stat st {};
};

Target FindTarget(pc::Disk& disk, const std::string& name, std::string path) {
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    Target t;
    t.path = path;
    t.own_fd = OwnDescriptor(path);
    if (t.own_fd >= 0) return t;
    const pc::DiskResult r = disk.StatAt(AT_FDCWD, path, t.st, AT_SYMLINK_NOFOLLOW);
    if (!r.ok()) {
      if (r.error == ENOENT) return t;
      FileError(name, "cannot create", r.error);
    }
    t.exists = true;
    if (!S_ISLNK(t.st.st_mode)) return t;
    std::string link;
    if (const pc::DiskResult rl = disk.ReadLinkAt(AT_FDCWD, path, link); !rl.ok()) {
      FileError(name, "cannot create", rl.error);
    }
    path = !link.empty() && link.front() == '/' ? link : DirOf(path) + "/" + link;
  }
  FileError(name, "cannot create", ELOOP);
}

// A directory lock held for one commit.
struct DirectoryLock {
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
  const std::string* name = nullptr;  // a file being committed there, for messages
};

void TakeLock(pc::Machine& machine, const DirectoryLock& lock) {
  const double start = machine.SecondsSinceMidnight();
  for (;;) {
    const pc::DiskResult r = machine.disk().Lock(lock.fd, LOCK_EX | LOCK_NB);
    if (r.ok()) return;
    if (r.error != EWOULDBLOCK && r.error != EINTR) {
      FileError(*lock.name, "cannot lock its directory", r.error);
    }
    double waited = machine.SecondsSinceMidnight() - start;
    if (waited < 0) waited += 86400;  // past midnight
    if (waited >= OutputFile::kLockWaitSeconds) {
      RaiseError(ErrorCode::kFileLocked,
                 QuoteName(*lock.name) +
                     ": cannot replace: another program held its directory for " +
                     std::to_string(static_cast<int>(OutputFile::kLockWaitSeconds)) + " seconds");
    }
    machine.Idle();
  }
}

}  // namespace

// How a committed file replaced its target, so that it can be put back.
struct OutputFile::Replaced {
  enum class How {
    kCreated,    // there was no target: the new file is removed again
    kExchanged,  // the old file sits under temp_
    kKeptAside,  // the old file was linked under `aside` first
  };
  OutputFile* file = nullptr;
  How how = How::kCreated;
  std::string aside;
  int aside_slot = -1;
};

OutputFile::OutputFile(pc::Disk& disk, std::string name, const std::string& host_path)
    : disk_(disk), name_(std::move(name)) {
  try {
    const Target t = FindTarget(disk_, name_, host_path);
    if (t.own_fd >= 0) {
      OpenInPlace(t.path, t.own_fd);
    } else if (!t.exists || S_ISREG(t.st.st_mode)) {
      OpenReplacing(t.path, t.exists, t.st);
    } else if (S_ISCHR(t.st.st_mode) || S_ISBLK(t.st.st_mode) || S_ISFIFO(t.st.st_mode)) {
      OpenInPlace(t.path, -1);
    } else if (S_ISDIR(t.st.st_mode)) {
      FileError(name_, "cannot create", EISDIR);
    } else {
      FileErrorBecause(name_, "cannot create", EPERM, "Is a socket");
    }
  } catch (...) {
    Release();
    throw;
  }
}

OutputFile::~OutputFile() { Release(); }

void OutputFile::OpenInPlace(const std::string& path, int own_fd) {
  if (own_fd >= 0) {
    // Our own descriptor is written through a copy of it, with its offset and append mode,
    // rather than by opening the file it stands for anew, which would start at its top.
    const int flags = fcntl(own_fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) FileError(name_, "cannot create", EBADF);
    fd_ = fcntl(own_fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) FileError(name_, "cannot create", errno);
  } else {
    // Without a reader a FIFO would keep the program waiting here for ever.
    const pc::DiskResult r =
        disk_.OpenAt(AT_FDCWD, path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0);
    if (!r.ok() && r.error == ENXIO) {
      FileErrorBecause(name_, "cannot create", ENXIO, "nothing reads from it");
    }
    if (!r.ok()) FileError(name_, "cannot create", r.error);
    fd_ = static_cast<int>(r.value);
    const int flags = fcntl(fd_, F_GETFL);
    if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
  }
  kind_ = Kind::kInPlace;
}

void OutputFile::OpenReplacing(const std::string& path, bool exists, const struct stat& st) {
  base_ = BaseOf(path);
  pc::DiskResult r = disk_.OpenAt(AT_FDCWD, DirOf(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (!r.ok()) FileError(name_, "cannot create", r.error);
  dir_fd_ = static_cast<int>(r.value);
  kind_ = Kind::kReplace;
  // The rename that replaces the file would go around its own permissions: a file we may
  // not write stays as it is, as it would if it were opened for writing in place.
  if (exists) {
    r = disk_.AccessAt(dir_fd_, base_, W_OK);
    if (!r.ok()) FileError(name_, "cannot create", r.error);
  }
  r = disk_.OpenAt(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (!r.ok() && (r.error == EOPNOTSUPP || r.error == EISDIR || r.error == EINVAL)) {
    // No unnamed files on this file system: a hidden name, registered for the signal
    // handlers before any signal can end us with it unknown.
    const SignalsHeld held;
    for (int i = 0; i < kNameTries; ++i) {
      std::string temp = TempName();
      r = disk_.OpenAt(dir_fd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (r.ok()) {
        temp_ = std::move(temp);
        pending_slot_ = pc::RegisterPendingFile(dir_fd_, temp_.c_str());
      }
      if (r.ok() || r.error != EEXIST) break;
    }
  }
  if (!r.ok()) FileError(name_, "cannot create", r.error);
  fd_ = static_cast<int>(r.value);
  if (exists) {
    // Where we are not the owner the new file stays ours, like any file we create.
    (void)disk_.ChangeOwner(fd_, st.st_uid, st.st_gid);
    (void)disk_.ChangeModeAt(fd_, "", st.st_mode & 07777);
  }
}

void OutputFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  length_ += static_cast<int64_t>(bytes.size());
  synced_ = false;
  if (buffer_.size() >= kWriteOut) WriteOut();
}

void OutputFile::WriteOut() {
  if (buffer_.empty()) return;
  const pc::DiskResult r = disk_.WriteAll(fd_, buffer_.data(), buffer_.size());
  if (!r.ok()) FileError(name_, "cannot write", r.error);
  buffer_.clear();
}

void OutputFile::Flush() {
  if (kind_ == Kind::kClosed || synced_) return;
  WriteOut();
  // Terminals, pipes and the like have nothing to sync.
  const pc::DiskResult r = disk_.Sync(fd_, true);
  if (!r.ok() && r.error != EINVAL) FileError(name_, "cannot write", r.error);
  synced_ = true;
}

void OutputFile::Discard() { Release(); }

void OutputFile::Release() {
  if (fd_ >= 0) (void)disk_.Close(fd_);
  fd_ = -1;
  if (!temp_.empty()) (void)disk_.UnlinkAt(dir_fd_, temp_, 0);
  temp_.clear();
  // Released before the directory closes: the handlers' record must never outlive it.
  pc::ReleasePendingFile(pending_slot_);
  pending_slot_ = -1;
  if (dir_fd_ >= 0) (void)disk_.Close(dir_fd_);
  dir_fd_ = -1;
  buffer_.clear();
  kind_ = Kind::kClosed;
}

void OutputFile::LinkIn() {
  if (temp_.empty()) {
    // The unnamed file gets a name beside its target; the kernel links it through our
    // descriptor's entry in /proc, or where /proc is missing through the descriptor itself.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    pc::DiskResult r;
    for (int i = 0; i < kNameTries; ++i) {
      std::string temp = TempName();
      r = disk_.LinkAt(AT_FDCWD, self, dir_fd_, temp, AT_SYMLINK_FOLLOW);
      if (!r.ok() && r.error == ENOENT) r = disk_.LinkAt(fd_, "", dir_fd_, temp, AT_EMPTY_PATH);
      if (r.ok()) {
        temp_ = std::move(temp);
        pending_slot_ = pc::RegisterPendingFile(dir_fd_, temp_.c_str());
      }
      if (r.ok() || r.error != EEXIST) break;
    }
    if (!r.ok()) FileError(name_, "cannot replace", r.error);
  }
  const pc::DiskResult r = disk_.Close(fd_);
  fd_ = -1;
  if (!r.ok()) FileError(name_, "cannot write", r.error);
}

OutputFile::Replaced OutputFile::ReplaceTarget() {
  Replaced done;
  done.file = this;
  pc::DiskResult r = disk_.RenameAt(dir_fd_, temp_, dir_fd_, base_, RENAME_EXCHANGE);
  if (r.ok()) {
    done.how = Replaced::How::kExchanged;
    return done;
  }
  if (r.error == EINVAL || r.error == ENOSYS || r.error == EOPNOTSUPP) {
    // No exchange on this file system: the old file gets a second name before the new one
    // takes its place, so that it can be put back.
    for (int i = 0; i < kNameTries; ++i) {
      std::string aside = TempName();
      r = disk_.LinkAt(dir_fd_, base_, dir_fd_, aside, 0);
      if (r.ok()) {
        done.aside = std::move(aside);
        done.aside_slot = pc::RegisterPendingFile(dir_fd_, done.aside.c_str());
        done.how = Replaced::How::kKeptAside;
      }
      if (r.ok() || r.error != EEXIST) break;
    }
    if (!r.ok() && r.error != ENOENT) FileError(name_, "cannot replace", r.error);
  } else if (r.error != ENOENT) {
    FileError(name_, "cannot replace", r.error);
  }
  // No old file (ENOENT), or the old one is kept aside: the new file takes the name.
  r = disk_.RenameAt(dir_fd_, temp_, dir_fd_, base_, 0);
  if (!r.ok()) {
    if (done.how == Replaced::How::kKeptAside) {
      (void)disk_.UnlinkAt(dir_fd_, done.aside, 0);
      pc::ReleasePendingFile(done.aside_slot);
    }
    FileError(name_, "cannot replace", r.error);
  }
  temp_.clear();
  pc::ReleasePendingFile(pending_slot_);
  pending_slot_ = -1;
  return done;
}

void OutputFile::Undo(const Replaced& done) {
  switch (done.how) {
    case Replaced::How::kCreated:
      (void)disk_.UnlinkAt(dir_fd_, base_, 0);
      break;
    case Replaced::How::kExchanged:
      // The new file goes back under temp_, which Release removes.
      (void)disk_.RenameAt(dir_fd_, temp_, dir_fd_, base_, RENAME_EXCHANGE);
      break;
    case Replaced::How::kKeptAside:
      (void)disk_.RenameAt(dir_fd_, done.aside, dir_fd_, base_, 0);
      pc::ReleasePendingFile(done.aside_slot);
      break;
  }
}

void OutputFile::Commit(pc::Machine& machine, std::span<OutputFile* const> files) {
  std::vector<OutputFile*> open;
  for (OutputFile* f : files) {
    if (f != nullptr && f->kind_ != Kind::kClosed) open.push_back(f);
  }
  try {
    // Everything is on disk before any target changes: a disk that fills on the last file
    // must not leave the first one replaced.
    for (OutputFile* f : open) f->Flush();
    std::vector<OutputFile*> replacing;
    for (OutputFile* f : open) {
      if (f->kind_ == Kind::kReplace) {
        replacing.push_back(f);
      } else {
        const pc::DiskResult r = f->disk_.Close(f->fd_);
        f->fd_ = -1;
        f->kind_ = Kind::kClosed;
        if (!r.ok()) FileError(f->name_, "cannot write", r.error);
      }
    }
    if (replacing.empty()) return;

    // One lock per directory, taken in the order of the directories' identities, so that
    // two programs committing into the same directories never wait for each other in turn.
    std::vector<DirectoryLock> locks;
    for (OutputFile* f : replacing) {
      struct stat st {};
      const pc::DiskResult r = f->disk_.FileStat(f->dir_fd_, st);
      if (!r.ok()) FileError(f->name_, "cannot replace", r.error);
      locks.push_back({st.st_dev, st.st_ino, f->dir_fd_, &f->name_});
    }
    const auto identity = [](const DirectoryLock& l) { return std::tie(l.dev, l.ino); };
    std::sort(locks.begin(), locks.end(),
              [&](const auto& a, const auto& b) { return identity(a) < identity(b); });
    locks.erase(
        std::unique(locks.begin(), locks.end(),
                    [&](const auto& a, const auto& b) { return identity(a) == identity(b); }),
        locks.end());
    // Each lock goes with its directory's descriptor, which Release closes on every way out.
    for (const DirectoryLock& lock : locks) TakeLock(machine, lock);

    const SignalsHeld held;
    std::vector<Replaced> done;
    try {
      for (OutputFile* f : replacing) {
        f->LinkIn();
        done.push_back(f->ReplaceTarget());
      }
      for (const DirectoryLock& lock : locks) {
        const pc::DiskResult r = machine.disk().Sync(lock.fd, false);
        if (!r.ok()) FileError(*lock.name, "cannot replace", r.error);
      }
    } catch (...) {
      for (auto it = done.rbegin(); it != done.rend(); ++it) it->file->Undo(*it);
      throw;
    }
    for (const Replaced& d : done) {
      if (d.how != Replaced::How::kKeptAside) continue;
      (void)d.file->disk_.UnlinkAt(d.file->dir_fd_, d.aside, 0);
      pc::ReleasePendingFile(d.aside_slot);
    }
    // An exchanged file's temp_ holds the old file now, which Release removes.
    for (OutputFile* f : replacing) f->Release();
  } catch (...) {
    for (OutputFile* f : open) f->Release();
    throw;
  }
}

}  // namespace runtime
