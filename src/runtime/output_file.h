// Output files that replace their targets whole, alone or several together, or not at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnvex::pc {
class Disk;
class Machine;
}  // namespace tarnvex::pc

namespace tarnvex::runtime {

struct CommitEntry;

// One file being written. A regular file (or a name that does not exist yet) is written to
// an unnamed file in the target's directory, or where the file system has no unnamed files
// to a short hidden name there (".tv" and eight letters or digits, held locked with flock
// while we live, so that another program's clean-up passes it over), and replaces the
// target only when committed; until then the target stays as it was. The directory is held
// open, so the process may change its current directory in between. A symbolic link is
// written through to the file it names, and a replaced file keeps its permissions (and,
// where we may, its owner).
//
// A character or block device or a FIFO is written in place (a FIFO must have a reader);
// so is a link to one of the process's own descriptors (/dev/stdout, /dev/fd/N), which
// writes to that descriptor. A directory or a socket is refused.
class OutputFile {
 public:
  // Opens `host_path` for `name`, the program's name of the file for messages, on the
  // machine's disk. What an interrupted commit left in the target's directory is put right
  // first (Recover).
  OutputFile(pc::Machine& machine, std::string name, const std::string& host_path);
  // Discards what is not committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& name() const { return name_; }
  // Bytes written so far.
  int64_t length() const { return length_; }

  // Buffers `bytes`, writing them out in large pieces.
  void Write(std::string_view bytes);
  // Puts everything written so far on disk; a full disk shows here at the latest.
  void Flush();

  // How long a commit waits for another program's commit into the same directory.
  static constexpr double kLockWaitSeconds = 30;

  // Commits `files` as one: every file is flushed and synced first; then, holding an
  // advisory lock (flock) on each target's directory, taken in a fixed order, and with
  // catchable signals held back, a record of the commit is written and synced in each
  // directory (".tv-commit": the targets, the hidden names their new and old files take,
  // and which file is which), and each file replaces its target; when one cannot, those
  // already replaced get their old files back, so the targets change all together or not
  // at all. Then the old files' names and the record are removed and each directory is
  // synced once. A process that ends at any point of this (SIGKILL, a power cut) leaves the
  // record, and the next Recover or commit in one of its directories finishes the commit
  // when every target already holds its new file and undoes it otherwise.
  //
  // A target that cannot get its old file back even so is a run-time error whose message
  // says where the old file is kept; the record stays, for the next run to try again. A
  // leftover that cannot be removed is a warning (Session::warnings), not a failure. A file
  // already committed or discarded is passed over. Waiting for a lock runs the machine's
  // idle point, and past kLockWaitSeconds on its clock is a run-time error (file locked).
  // Every file is closed when this returns, committed or, on an error, discarded.
  static void Commit(pc::Machine& machine, std::span<OutputFile* const> files);

  // Puts right what an interrupted commit left in the directory an output file `host_path`
  // (`name` in messages) would be written into, or in `host_path` itself when that is a
  // directory: under the directory's lock, a commit record found there is finished or
  // undone as Commit says (locking the other directories it names too), and hidden files
  // of ours that no live program holds are removed. A directory that does not exist is
  // passed over. Failures are run-time errors as in Commit.
  static void Recover(pc::Machine& machine, const std::string& name, const std::string& host_path);

 private:
  enum class Kind { kReplace, kInPlace, kClosed };
  struct Replaced;

  void OpenInPlace(const std::string& path, int std_fd);
  void OpenReplacing(const std::string& path, bool exists, const struct stat& st);
  void WriteOut();
  static void RecoverDirectory(pc::Machine& machine, int dir_fd, const std::string& dir_path,
                               const std::string& name);
  // The steps of a commit of one replacing file, with signals held and the lock taken.
  void Prepare(CommitEntry& entry);
  void LinkIn(const std::string& new_name);
  Replaced ReplaceTarget(const std::string& aside);
  // Empty when the target has its old file back; otherwise what is left where.
  std::string Undo(const Replaced& done);
  void Release();

  pc::Machine& machine_;
  pc::Disk& disk_;
  std::string name_;
  Kind kind_ = Kind::kClosed;
  int fd_ = -1;
  int dir_fd_ = -1;        // the target's directory (replacing files)
  std::string dir_path_;   // its absolute path, without links
  std::string base_;       // the target's name in it
  std::string temp_;       // the temporary name in it, once the file has one
  int pending_slot_ = -1;  // the signal handler's record of temp_
  std::string buffer_;
  int64_t length_ = 0;
  bool synced_ = true;  // on disk, nothing written since
};

}  // namespace tarnvex::runtime
