// The table of open files behind the numbered file services, and the kinds of open file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include <tarnvex/runtime/files.h>

#include "runtime/output_file.h"
#include "runtime/text_reader.h"

namespace tarnvex::pc {
class Disk;
class Machine;
}  // namespace tarnvex::pc

namespace tarnvex::runtime {

// A text file open for input, read a piece at a time. Only a regular file is taken: a FIFO
// or device could keep the program waiting, or reading, for ever.
class InputFile {
 public:
  InputFile(pc::Disk& disk, std::string name, const std::string& host_path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& name() const { return name_; }
  int64_t length() const { return length_; }
  TextReader& reader() { return reader_; }

 private:
  pc::Disk& disk_;
  std::string name_;
  int64_t length_ = 0;  // before fd_: the open sets it
  int fd_ = -1;
  TextReader reader_;
};

// A file of fixed-length records, read only. Records are read through a window, so reading
// them in order costs few system calls. A missing file reads as empty and is not created;
// anything other than a regular file is refused.
class RecordFile {
 public:
  // Of the read buffer: a page.
  static constexpr std::align_val_t kAlignment{4096};

  RecordFile(pc::Disk& disk, std::string name, const std::string& host_path, bool exists,
             int record_length);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  const std::string& name() const { return name_; }
  int64_t length() const { return length_; }
  // Record `record` (from 1) into `bytes`.
  void Read(int64_t record, std::string& bytes);
  // Up to `count` whole records from `record` on, as they stand in the window.
  std::string_view View(int64_t record, int64_t count);

 private:
  // Where record `record` stands in the window, read into it first if need be.
  const char* Locate(int64_t record);

  pc::Disk& disk_;
  std::string name_;
  int fd_ = -1;
  int64_t length_ = 0;
  int record_length_ = 0;
  struct AlignedDelete {
    void operator()(char* p) const { ::operator delete(p, kAlignment); }
  };
  std::unique_ptr<char, AlignedDelete> buffer_;
  const char* window_ = nullptr;  // within buffer_
  size_t window_size_ = 0;
  int64_t window_start_ = 0;
  int64_t file_offset_ = 0;  // where the descriptor stands
};

using NumberedFile = std::variant<InputFile, OutputFile, RecordFile>;

class Files {
 public:
  explicit Files(pc::Machine& machine) : machine_(machine) {}
  ~Files();  // discards what is still open
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  NumberedFile& Get(int number, const char* service);
  // The open file `number` as a file of kind T; another kind is a bad file mode.
  template <typename T>
  T& As(int number, const char* service);
  bool IsOpen(int number) const {
    return number >= 1 && number < static_cast<int>(table_.size()) &&
           table_[static_cast<size_t>(number)];
  }

  void Open(std::string_view name, int number, FileMode mode, int record_length);
  // Closes the files that are open among `numbers`; output files among them are committed
  // together (OutputFile::Commit).
  void Close(std::span<const int> numbers);
  // Closes every file, committing output files together.
  void CloseAll();
  // Closes every file, throwing away unfinished output; the targets stay as they were.
  void DiscardAll();

 private:
  pc::Machine& machine_;
  std::array<std::unique_ptr<NumberedFile>, 256> table_;
};

}  // namespace tarnvex::runtime
