// Output files that replace their targets whole, alone or several together, or not at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {
class Disk;
class Machine;
}  // namespace pc

namespace runtime {

// One file being written. A regular file (or a name that does not exist yet) is written to
// an unnamed file in the target's directory, or where the file system has no unnamed files
// to a short hidden name there, and replaces the target only when committed; until then the
// target stays as it was, and a process that dies leaves nothing behind (after SIGKILL only
// the fallback's hidden name). The directory is held open, so the process may change its
// current directory in between. A symbolic link is written through to the file it names,
// and a replaced file keeps its permissions (and, where we may, its owner).
//
// A character or block device or a FIFO is written in place (a FIFO must have a reader);
// so is a link to one of the process's own descriptors (/dev/stdout, /dev/fd/N), which
// writes to that descriptor. A directory or a socket is refused.
class OutputFile {
 public:
  // Opens `host_path` for `name`, the program's name of the file for messages.
  OutputFile(pc::Disk& disk, std::string name, const std::string& host_path);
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
  // Throws the file away; the target stays as it was. Data already written in place (to a
  // device or FIFO) cannot be taken back.
  void Discard();

  // How long a commit waits for another program's commit into the same directory.
  static constexpr double kLockWaitSeconds = 30;

  // Commits `files` as one: every file is flushed and synced first; then, holding an
  // advisory lock (flock) on each target's directory, taken in a fixed order, and with
  // catchable signals held back, each replaces its target; when one cannot, those already
  // replaced get their old files back, so the targets change all together or not at all.
  // The directories are synced before the locks are let go. A file already committed or
  // discarded is passed over. Waiting for a lock runs the machine's idle point, and past
  // kLockWaitSeconds on its clock is a run-time error (file locked). Every file is closed
  // when this returns, committed or, on an error, discarded.
  static void Commit(pc::Machine& machine, std::span<OutputFile* const> files);

 private:
  enum class Kind { kReplace, kInPlace, kClosed };
  struct Replaced;

  void OpenInPlace(const std::string& path, int std_fd);
  void OpenReplacing(const std::string& path, bool exists, const struct stat& st);
  void WriteOut();
  // The steps of a commit of one replacing file, with signals held and the lock taken.
  void LinkIn();
  Replaced ReplaceTarget();
  void Undo(const Replaced& done);
  void Release();

  pc::Disk& disk_;
  std::string name_;
  Kind kind_ = Kind::kClosed;
  int fd_ = -1;
  int dir_fd_ = -1;        // the target's directory (replacing files)
  std::string base_;       // the target's name in it
  std::string temp_;       // the temporary name in it, once the file has one
  int pending_slot_ = -1;  // the signal handler's record of temp_
  std::string buffer_;
  int64_t length_ = 0;
  bool synced_ = true;  // on disk, nothing written since
};

}  // namespace runtime
