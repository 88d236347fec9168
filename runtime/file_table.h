// The table of open files behind the numbered file services.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/files.h"

namespace runtime {

// One open file. Output goes to a temporary file beside its target, renamed over it on
// close; record files are read through a window so sequential reads cost few system calls.
struct OpenFileState {
  FileMode mode = FileMode::kInput;
  std::string name;  // the DOS name, for messages
  // input
  std::string data;  // the text up to a Ctrl+Z byte
  size_t position = 0;
  int64_t length = 0;  // bytes in the file (output: written so far)
  // output
  int fd = -1;
  std::string temp_path;
  std::string target_path;
  int pending_slot = -1;
  std::string out_buffer;
  bool synced = false;  // on disk, nothing written since
  // record
  int record_length = 0;
  std::string window;
  int64_t window_start = 0;
};

class Files {
 public:
  Files() = default;
  ~Files();  // discards what is still open
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  OpenFileState& Get(int number, const char* service);
  bool IsOpen(int number) const {
    return number >= 1 && number < static_cast<int>(table_.size()) &&
           table_[static_cast<size_t>(number)];
  }
  void Open(std::string_view name, int number, FileMode mode, int record_length);
  void Close(int number);
  // Closes every file, committing output files.
  void CloseAll();
  // Closes every file, throwing away unfinished output; the targets stay as they were.
  void DiscardAll();

 private:
  std::array<std::unique_ptr<OpenFileState>, 256> table_;
};

}  // namespace runtime
