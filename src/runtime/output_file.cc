// Output files that replace their targets whole, alone or several together, or not at all.
#include "runtime/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <tuple>
#include <vector>

#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/quote.h>
#include <tarnvex/runtime/session.h>

#include "pc/signals_held.h"
#include "runtime/file_error.h"
#include "runtime/pending_files.h"

namespace tarnvex::runtime {

namespace {

constexpr size_t kWriteOut = 1 << 16;
constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of symbolic links
constexpr int kNameTries = 100;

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

// A directory held locked: for one commit, or while what an interrupted one left is put
// right.
struct DirectoryLock {
  dev_t dev = 0;
  ino_t ino = 0;
  int fd = -1;
  const std::string* name = nullptr;  // a file being committed there, for messages
  const std::string* path = nullptr;  // the directory's absolute path, without links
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

// Something left behind that the run could not tidy up but that does not make it fail.
void Warn(const std::string& text) {
  if (Session* session = Session::Active()) {
    session->Warn(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

std::string InDir(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

void WarnNotRemoved(const std::string& dir, const std::string& leftover, int error) {
  Warn("warning: cannot remove " + QuoteName(InDir(dir, leftover)) + ": " + std::strerror(error));
}

// --- The commit record ---------------------------------------------------------------------
//
// Before the first target changes, a commit leaves a record of itself in each of its
// directories, synced: for every target its directory, its name, the hidden names its new
// file and its old one may take, and the identities (inode numbers) of both. From those
// and what the names hold, any later run can tell how far the commit came. When every
// target holds its new file the commit is finished (the old files' names removed);
// otherwise it is undone, each replaced target getting its old file back. Either way the
// record goes last. The names may hold any byte but NUL and '/', so each is written with
// its length before it.

constexpr char kRecordName[] = ".tv-commit";
constexpr char kRecordHead[] = "TARN-VEX commit 1\n";
constexpr size_t kRecordMax = 1 << 20;

}  // namespace

struct CommitEntry {
  std::string dir;       // absolute, without links
  std::string base;      // the target's name in it
  std::string new_name;  // where the new file waits, and where an exchange leaves the old one
  std::string aside;     // the old file's second name, where the file system cannot exchange
  uint64_t new_ino = 0;
  uint64_t old_ino = 0;  // 0: there was no target
};

namespace {

void PutField(std::string& out, std::string_view field) {
  out += std::to_string(field.size());
  out += ' ';
  out += field;
  out += '\n';
}

std::string EncodeRecord(const std::vector<CommitEntry>& entries) {
  std::string out = kRecordHead;
  PutField(out, std::to_string(entries.size()));
  for (const CommitEntry& e : entries) {
    for (const std::string_view field : {std::string_view(e.dir), std::string_view(e.base),
                                         std::string_view(e.new_name), std::string_view(e.aside)}) {
      PutField(out, field);
    }
    PutField(out, std::to_string(e.new_ino));
    PutField(out, std::to_string(e.old_ino));
  }
  out += "end\n";
  return out;
}

class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}
  bool Field(std::string& field) {
    size_t length = 0;
    const char* first = text_.data() + at_;
    const char* last = text_.data() + text_.size();
    const auto [end, error] = std::from_chars(first, last, length);
    if (error != std::errc() || end == last || *end != ' ') return false;
    const auto start = static_cast<size_t>(end - text_.data()) + 1;
    if (length > text_.size() - start || start + length >= text_.size() ||
        text_[start + length] != '\n') {
      return false;
    }
    field.assign(text_.substr(start, length));
    at_ = start + length + 1;
    return true;
  }
  bool Number(uint64_t& value) {
    std::string field;
    if (!Field(field)) return false;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && !field.empty();
  }
  bool Skip(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }
  bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// The names a commit gives its files beside their targets: ".tv" and eight letters or
// digits. Such a name that no live program holds (locked) is a leftover.
bool IsHiddenName(std::string_view name) {
  if (name.size() != 11 || name.substr(0, 3) != ".tv") return false;
  return std::all_of(name.begin() + 3, name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// A plain name in a directory.
bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// A record cut short (the process ended while writing it, before any target changed) reads
// as no record.
bool DecodeRecord(std::string_view text, std::vector<CommitEntry>& entries) {
  RecordReader in(text);
  uint64_t count = 0;
  if (!in.Skip(kRecordHead) || !in.Number(count) || count > 1000) return false;
  entries.resize(count);
  for (CommitEntry& e : entries) {
    if (!in.Field(e.dir) || !in.Field(e.base) || !in.Field(e.new_name) || !in.Field(e.aside) ||
        !in.Number(e.new_ino) || !in.Number(e.old_ino) || e.dir.empty() || e.dir[0] != '/' ||
        !IsPlainName(e.base) || !IsHiddenName(e.new_name) || !IsHiddenName(e.aside)) {
      return false;
    }
  }
  return in.Skip("end\n") && in.AtEnd();
}

// What a name in `dir` holds: its inode number, or 0 when there is no such name.
uint64_t InodeOf(pc::Disk& disk, int dir, const std::string& name, const std::string& file) {
  if (name.empty()) return 0;
  struct stat st {};
  const pc::DiskResult r = disk.StatAt(dir, name, st, AT_SYMLINK_NOFOLLOW);
  if (r.ok()) return st.st_ino;
  if (r.error == ENOENT) return 0;
  FileError(file, "cannot finish or undo an interrupted replace", r.error);
}

// Puts right what interrupted commits left in the directories of `held`, all locked by us.
class Recovery {
 public:
  Recovery(pc::Machine& machine, const std::vector<DirectoryLock>& held)
      : machine_(machine), disk_(machine.disk()), held_(held) {}
  ~Recovery() {
    for (const Opened& o : opened_) (void)disk_.Close(o.fd);
  }
  Recovery(const Recovery&) = delete;
  Recovery& operator=(const Recovery&) = delete;

  void Run() {
    for (const DirectoryLock& dir : held_) {
      FinishRecord(dir);
      Sweep(dir);
    }
  }

 private:
  struct Opened {
    std::string path;
    int fd;
  };

  void FinishRecord(const DirectoryLock& dir) {
    const std::string& file = *dir.name;
    pc::DiskResult r =
        disk_.OpenAt(dir.fd, kRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (!r.ok()) {
      if (r.error == ENOENT) return;
      FileError(file, "cannot finish or undo an interrupted replace", r.error);
    }
    const int fd = static_cast<int>(r.value);
    // The record says which files to rename and remove, so only one that this user wrote is
    // followed: another user's could name any file this one may change.
    struct stat st {};
    r = disk_.FileStat(fd, st);
    if (!r.ok() || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
      (void)disk_.Close(fd);
      if (!r.ok()) FileError(file, "cannot finish or undo an interrupted replace", r.error);
      Warn("warning: " + QuoteName(InDir(*dir.path, kRecordName)) +
           ": not a record of this user's; left alone");
      return;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
      r = disk_.Read(fd, buffer, sizeof buffer);
      if (!r.ok() || r.value == 0 || text.size() > kRecordMax) break;
      text.append(buffer, static_cast<size_t>(r.value));
    }
    (void)disk_.Close(fd);
    if (!r.ok()) FileError(file, "cannot finish or undo an interrupted replace", r.error);
    std::vector<CommitEntry> entries;
    if (!DecodeRecord(text, entries)) {
      // Cut short before it was synced: no target had changed yet.
      Remove(dir.fd, *dir.path, kRecordName);
      return;
    }
    Finish(file, entries);
  }

  void Finish(const std::string& file, const std::vector<CommitEntry>& entries) {
    std::vector<int> fds;
    fds.reserve(entries.size());
    for (const CommitEntry& e : entries) fds.push_back(DirFd(file, e.dir));
    std::vector<bool> in_place;
    bool all_in_place = true;
    for (size_t i = 0; i < entries.size(); ++i) {
      const CommitEntry& e = entries[i];
      in_place.push_back(fds[i] >= 0 && InodeOf(disk_, fds[i], e.base, file) == e.new_ino);
      all_in_place = all_in_place && in_place.back();
    }
    // Undone unless finished: each target that holds its new file gets its old one back.
    std::vector<std::string> kept;
    for (size_t i = 0; i < entries.size() && !all_in_place; ++i) {
      if (!in_place[i]) continue;
      const CommitEntry& e = entries[i];
      const int fd = fds[i];
      pc::DiskResult r;
      std::string holder;
      if (e.old_ino == 0) {
        r = disk_.UnlinkAt(fd, e.base, 0);
      } else if (InodeOf(disk_, fd, e.new_name, file) == e.old_ino) {
        holder = e.new_name;
        r = disk_.RenameAt(fd, e.new_name, fd, e.base, RENAME_EXCHANGE);
      } else if (InodeOf(disk_, fd, e.aside, file) == e.old_ino) {
        holder = e.aside;
        r = disk_.RenameAt(fd, e.aside, fd, e.base, 0);
      } else {
        r = pc::DiskResult::Fail(ENOENT);
      }
      if (!r.ok()) {
        kept.push_back(
            holder.empty()
                ? "the new " + e.base + " cannot be taken back (" + std::strerror(r.error) + ")"
                : "the previous " + e.base + " is kept as " + QuoteName(InDir(e.dir, holder)) +
                      " (" + std::strerror(r.error) + ")");
      }
    }
    if (!kept.empty()) {
      std::string message = QuoteName(file) + ": cannot undo an interrupted replace";
      for (const std::string& k : kept) message += "; " + k;
      RaiseError(ErrorCode::kDeviceIoError, message);
    }
    // Now the old files' names go when finished, the new files' when undone, and any second
    // name of what a target holds; a name that holds the only copy of a target's old file
    // is never removed.
    for (size_t i = 0; i < entries.size(); ++i) {
      const CommitEntry& e = entries[i];
      if (fds[i] < 0) continue;
      const uint64_t target = InodeOf(disk_, fds[i], e.base, file);
      for (const std::string* name : {&e.new_name, &e.aside}) {
        const uint64_t held = InodeOf(disk_, fds[i], *name, file);
        if (held == 0) continue;
        if (!all_in_place && held == e.old_ino && held != target) {
          Warn("warning: the previous " + e.base + " is kept as " + QuoteName(InDir(e.dir, *name)) +
               ", since " + QuoteName(InDir(e.dir, e.base)) + " was changed by another program");
          continue;
        }
        Remove(fds[i], e.dir, *name);
      }
    }
    std::vector<int> dirs;
    for (const int fd : fds) {
      if (fd >= 0 && std::find(dirs.begin(), dirs.end(), fd) == dirs.end()) dirs.push_back(fd);
    }
    for (const int fd : dirs) Remove(fd, PathOf(fd), kRecordName);
    for (const int fd : dirs) {
      const pc::DiskResult r = disk_.Sync(fd, false);
      if (!r.ok()) {
        Warn("warning: " + QuoteName(PathOf(fd)) +
             ": cannot sync the directory: " + std::strerror(r.error));
      }
    }
  }

  // Our descriptor of the directory `path`, locked; -1 when it is gone.
  int DirFd(const std::string& file, const std::string& path) {
    for (const DirectoryLock& h : held_) {
      if (*h.path == path) return h.fd;
    }
    for (const Opened& o : opened_) {
      if (o.path == path) return o.fd;
    }
    const pc::DiskResult r =
        disk_.OpenAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (!r.ok()) {
      if (r.error == ENOENT || r.error == ENOTDIR) return -1;
      FileError(file, "cannot finish or undo an interrupted replace", r.error);
    }
    const int fd = static_cast<int>(r.value);
    opened_.push_back({path, fd});
    struct stat st {};
    const pc::DiskResult s = disk_.FileStat(fd, st);
    if (!s.ok()) FileError(file, "cannot finish or undo an interrupted replace", s.error);
    for (const DirectoryLock& h : held_) {
      if (h.dev == st.st_dev && h.ino == st.st_ino) return h.fd;  // held under another path
    }
    TakeLock(machine_, {st.st_dev, st.st_ino, fd, &file, &opened_.back().path});
    return fd;
  }

  std::string PathOf(int fd) const {
    for (const DirectoryLock& h : held_) {
      if (h.fd == fd) return *h.path;
    }
    for (const Opened& o : opened_) {
      if (o.fd == fd) return o.path;
    }
    return {};
  }

  void Remove(int dir_fd, const std::string& dir, const std::string& name) {
    const pc::DiskResult r = disk_.UnlinkAt(dir_fd, name, 0);
    if (!r.ok() && r.error != ENOENT) WarnNotRemoved(dir, name, r.error);
  }

  // Hidden files of ours that no live program holds: a commit's names whose record is gone,
  // or a file being written where the file system has no unnamed files, whose writer died.
  void Sweep(const DirectoryLock& dir) {
    std::vector<pc::DiskEntry> list;
    const pc::DiskResult r = disk_.List(*dir.path, list);
    if (!r.ok()) {
      Warn("warning: " + QuoteName(*dir.path) +
           ": cannot look for files left over: " + std::strerror(r.error));
      return;
    }
    for (const pc::DiskEntry& entry : list) {
      if (!IsHiddenName(entry.name)) continue;
      if (entry.type != DT_REG && entry.type != DT_UNKNOWN) continue;
      SweepOne(dir, entry.name);
    }
  }

  void SweepOne(const DirectoryLock& dir, const std::string& name) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    pc::DiskResult r = disk_.OpenAt(dir.fd, name, O_RDONLY | kFlags, 0);
    if (!r.ok() && r.error == EACCES) r = disk_.OpenAt(dir.fd, name, O_WRONLY | kFlags, 0);
    if (!r.ok()) {
      if (r.error != ENOENT && r.error != ELOOP) WarnNotRemoved(*dir.path, name, r.error);
      return;
    }
    const int fd = static_cast<int>(r.value);
    struct stat st {};
    // Only our own: another user's file is not ours to remove, whatever its name.
    if (disk_.FileStat(fd, st).ok() && S_ISREG(st.st_mode) &&
        (st.st_uid == geteuid() || geteuid() == 0)) {
      // A writer holds its file locked for as long as it lives.
      r = disk_.Lock(fd, LOCK_EX | LOCK_NB);
      if (r.ok()) {
        Remove(dir.fd, *dir.path, name);
      } else if (r.error != EWOULDBLOCK) {
        WarnNotRemoved(*dir.path, name, r.error);
      }
    }
    (void)disk_.Close(fd);
  }

  pc::Machine& machine_;
  pc::Disk& disk_;
  const std::vector<DirectoryLock>& held_;
  std::deque<Opened> opened_;  // a deque: locks point at the paths
};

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
};

OutputFile::OutputFile(pc::Machine& machine, std::string name, const std::string& host_path)
    : machine_(machine), disk_(machine.disk()), name_(std::move(name)) {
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

void OutputFile::Recover(pc::Machine& machine, const std::string& name,
                         const std::string& host_path) {
  pc::Disk& disk = machine.disk();
  const Target t = FindTarget(disk, name, host_path);
  if (t.own_fd >= 0 || (t.exists && !S_ISREG(t.st.st_mode) && !S_ISDIR(t.st.st_mode))) return;
  const std::string dir = t.exists && S_ISDIR(t.st.st_mode) ? t.path : DirOf(t.path);
  const pc::DiskResult r = disk.OpenAt(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (!r.ok()) {
    if (r.error == ENOENT || r.error == ENOTDIR) return;  // the open will say so
    FileError(name, "cannot create", r.error);
  }
  const int fd = static_cast<int>(r.value);
  try {
    std::string path;
    if (const pc::DiskResult rp = disk.RealPath(dir, path); !rp.ok()) {
      FileError(name, "cannot create", rp.error);
    }
    RecoverDirectory(machine, fd, path, name);
  } catch (...) {
    (void)disk.Close(fd);
    throw;
  }
  (void)disk.Close(fd);
}

void OutputFile::RecoverDirectory(pc::Machine& machine, int dir_fd, const std::string& dir_path,
                                  const std::string& name) {
  struct stat st {};
  const pc::DiskResult r = machine.disk().FileStat(dir_fd, st);
  if (!r.ok()) FileError(name, "cannot create", r.error);
  std::vector<DirectoryLock> held{{st.st_dev, st.st_ino, dir_fd, &name, &dir_path}};
  TakeLock(machine, held.front());
  try {
    const pc::SignalsHeld signals;
    Recovery(machine, held).Run();
  } catch (...) {
    (void)machine.disk().Lock(dir_fd, LOCK_UN);
    throw;
  }
  (void)machine.disk().Lock(dir_fd, LOCK_UN);
}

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
  r = disk_.RealPath(DirOf(path), dir_path_);
  if (!r.ok()) FileError(name_, "cannot create", r.error);
  // The rename that replaces the file would go around its own permissions: a file we may
  // not write stays as it is, as it would if it were opened for writing in place.
  if (exists) {
    r = disk_.AccessAt(dir_fd_, base_, W_OK);
    if (!r.ok()) FileError(name_, "cannot create", r.error);
  }
  // What an interrupted commit left here is put right before we add anything; and a hidden
  // name is only made while the directory is locked, so that no other program's clean-up
  // can take it for a leftover before we hold it.
  RecoverDirectory(machine_, dir_fd_, dir_path_, name_);
  r = disk_.OpenAt(dir_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (!r.ok() && (r.error == EOPNOTSUPP || r.error == EISDIR || r.error == EINVAL)) {
    // No unnamed files on this file system: a hidden name, registered for the signal
    // handlers before any signal can end us with it unknown, and locked while we live.
    struct stat dir_st {};
    r = disk_.FileStat(dir_fd_, dir_st);
    if (!r.ok()) FileError(name_, "cannot create", r.error);
    TakeLock(machine_, {dir_st.st_dev, dir_st.st_ino, dir_fd_, &name_, &dir_path_});
    {
      const pc::SignalsHeld held;
      for (int i = 0; i < kNameTries; ++i) {
        std::string temp = TempName();
        r = disk_.OpenAt(dir_fd_, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (r.ok()) {
          fd_ = static_cast<int>(r.value);
          temp_ = std::move(temp);
          pending_slot_ = runtime::RegisterPendingFile(dir_fd_, temp_.c_str());
          r = disk_.Lock(fd_, LOCK_EX | LOCK_NB);
        }
        if (r.ok() || r.error != EEXIST) break;
      }
    }
    (void)disk_.Lock(dir_fd_, LOCK_UN);
  }
  if (!r.ok()) FileError(name_, "cannot create", r.error);
  if (fd_ < 0) fd_ = static_cast<int>(r.value);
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

void OutputFile::Release() {
  if (fd_ >= 0) (void)disk_.Close(fd_);
  fd_ = -1;
  if (!temp_.empty()) (void)disk_.UnlinkAt(dir_fd_, temp_, 0);
  temp_.clear();
  // Released before the directory closes: the handlers' record must never outlive it.
  runtime::ReleasePendingFile(pending_slot_);
  pending_slot_ = -1;
  if (dir_fd_ >= 0) (void)disk_.Close(dir_fd_);
  dir_fd_ = -1;
  buffer_.clear();
  kind_ = Kind::kClosed;
}

void OutputFile::Prepare(CommitEntry& entry) {
  entry.dir = dir_path_;
  entry.base = base_;
  entry.new_name = temp_.empty() ? TempName() : temp_;
  entry.aside = TempName();
  struct stat st {};
  pc::DiskResult r = disk_.FileStat(fd_, st);
  if (!r.ok()) FileError(name_, "cannot replace", r.error);
  entry.new_ino = st.st_ino;
  r = disk_.StatAt(dir_fd_, base_, st, AT_SYMLINK_NOFOLLOW);
  if (!r.ok() && r.error != ENOENT) FileError(name_, "cannot replace", r.error);
  entry.old_ino = r.ok() ? st.st_ino : 0;
}

void OutputFile::LinkIn(const std::string& new_name) {
  if (temp_.empty()) {
    // The unnamed file gets its name beside its target; the kernel links it through our
    // descriptor's entry in /proc, or where /proc is missing through the descriptor itself.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    pc::DiskResult r = disk_.LinkAt(AT_FDCWD, self, dir_fd_, new_name, AT_SYMLINK_FOLLOW);
    if (!r.ok() && r.error == ENOENT) r = disk_.LinkAt(fd_, "", dir_fd_, new_name, AT_EMPTY_PATH);
    if (!r.ok()) FileError(name_, "cannot replace", r.error);
    temp_ = new_name;
  }
  const pc::DiskResult r = disk_.Close(fd_);
  fd_ = -1;
  if (!r.ok()) FileError(name_, "cannot write", r.error);
}

OutputFile::Replaced OutputFile::ReplaceTarget(const std::string& aside) {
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
    r = disk_.LinkAt(dir_fd_, base_, dir_fd_, aside, 0);
    if (r.ok()) {
      done.aside = aside;
      done.how = Replaced::How::kKeptAside;
    } else if (r.error != ENOENT) {
      FileError(name_, "cannot replace", r.error);
    }
  } else if (r.error != ENOENT) {
    FileError(name_, "cannot replace", r.error);
  }
  // No old file (ENOENT), or the old one is kept aside: the new file takes the name.
  r = disk_.RenameAt(dir_fd_, temp_, dir_fd_, base_, 0);
  if (!r.ok()) {
    // The target still holds the old file, so its second name may go.
    if (done.how == Replaced::How::kKeptAside) (void)disk_.UnlinkAt(dir_fd_, done.aside, 0);
    FileError(name_, "cannot replace", r.error);
  }
  temp_.clear();
  return done;
}

std::string OutputFile::Undo(const Replaced& done) {
  pc::DiskResult r;
  switch (done.how) {
    case Replaced::How::kCreated:
      r = disk_.UnlinkAt(dir_fd_, base_, 0);
      if (!r.ok()) {
        return "the new " + base_ + " cannot be taken back (" + std::strerror(r.error) + ")";
      }
      return {};
    case Replaced::How::kExchanged:
      // The new file goes back under temp_, which Release removes.
      r = disk_.RenameAt(dir_fd_, temp_, dir_fd_, base_, RENAME_EXCHANGE);
      if (r.ok()) return {};
      {
        std::string kept = temp_;
        temp_.clear();  // it holds the old file now: never removed
        return "the previous " + base_ + " is kept as " + QuoteName(InDir(dir_path_, kept));
      }
    case Replaced::How::kKeptAside:
      r = disk_.RenameAt(dir_fd_, done.aside, dir_fd_, base_, 0);
      if (r.ok()) return {};
      return "the previous " + base_ + " is kept as " + QuoteName(InDir(dir_path_, done.aside));
  }
  return {};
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
    pc::Disk& disk = machine.disk();

    // One lock per directory, taken in the order of the directories' identities, so that
    // two programs committing into the same directories never wait for each other in turn.
    std::vector<DirectoryLock> locks;
    for (OutputFile* f : replacing) {
      struct stat st {};
      const pc::DiskResult r = f->disk_.FileStat(f->dir_fd_, st);
      if (!r.ok()) FileError(f->name_, "cannot replace", r.error);
      locks.push_back({st.st_dev, st.st_ino, f->dir_fd_, &f->name_, &f->dir_path_});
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

    const pc::SignalsHeld held;
    // Whatever another run left unfinished here since we opened is put right first.
    Recovery(machine, locks).Run();

    // The record of this commit, in each of its directories, on disk before any target
    // changes.
    std::vector<CommitEntry> entries(replacing.size());
    for (size_t i = 0; i < replacing.size(); ++i) replacing[i]->Prepare(entries[i]);
    const std::string record = EncodeRecord(entries);
    std::vector<const DirectoryLock*> recorded;
    const auto forget_record = [&] {
      for (const DirectoryLock* lock : recorded) {
        const pc::DiskResult r = disk.UnlinkAt(lock->fd, kRecordName, 0);
        if (!r.ok()) WarnNotRemoved(*lock->path, kRecordName, r.error);
      }
    };
    try {
      for (const DirectoryLock& lock : locks) {
        pc::DiskResult r = disk.OpenAt(lock.fd, kRecordName,
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (!r.ok()) FileError(*lock.name, "cannot replace", r.error);
        recorded.push_back(&lock);
        const int fd = static_cast<int>(r.value);
        r = disk.WriteAll(fd, record.data(), record.size());
        if (r.ok()) r = disk.Sync(fd, true);
        const pc::DiskResult closed = disk.Close(fd);
        if (r.ok()) r = closed;
        if (!r.ok()) FileError(*lock.name, "cannot replace", r.error);
      }
      for (const DirectoryLock& lock : locks) {
        const pc::DiskResult r = disk.Sync(lock.fd, false);
        if (!r.ok()) FileError(*lock.name, "cannot replace", r.error);
      }
    } catch (...) {
      forget_record();
      throw;
    }
    // The record names them now: the signal handlers no longer need to.
    for (OutputFile* f : replacing) {
      runtime::ReleasePendingFile(f->pending_slot_);
      f->pending_slot_ = -1;
    }

    std::vector<Replaced> done;
    try {
      for (size_t i = 0; i < replacing.size(); ++i) {
        replacing[i]->LinkIn(entries[i].new_name);
        done.push_back(replacing[i]->ReplaceTarget(entries[i].aside));
      }
    } catch (const RuntimeError& error) {
      std::string kept;
      for (auto it = done.rbegin(); it != done.rend(); ++it) {
        const std::string failed = it->file->Undo(*it);
        if (!failed.empty()) kept += "; " + failed;
      }
      // When a target cannot get its old file back, the record stays, so the next run
      // tries again; nothing that holds an old file is removed.
      if (!kept.empty()) RaiseError(error.code(), std::string(error.what()) + kept);
      forget_record();
      throw;
    }

    // The pair is in place: the old files' names go first, then the record, and the
    // directories are synced once, with nothing left to remove.
    for (const Replaced& d : done) {
      OutputFile& f = *d.file;
      const std::string old_name = d.how == Replaced::How::kExchanged   ? f.temp_
                                   : d.how == Replaced::How::kKeptAside ? d.aside
                                                                        : std::string();
      f.temp_.clear();
      if (old_name.empty()) continue;
      const pc::DiskResult r = disk.UnlinkAt(f.dir_fd_, old_name, 0);
      if (!r.ok()) WarnNotRemoved(f.dir_path_, old_name, r.error);
    }
    forget_record();
    for (const DirectoryLock& lock : locks) {
      const pc::DiskResult r = disk.Sync(lock.fd, false);
      if (!r.ok()) {
        Warn("warning: " + QuoteName(*lock.name) +
             ": replaced, but its directory cannot be synced: " + std::strerror(r.error));
      }
    }
    for (OutputFile* f : replacing) f->Release();
  } catch (...) {
    for (OutputFile* f : open) f->Release();
    throw;
  }
}

}  // namespace tarnvex::runtime
