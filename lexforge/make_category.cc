// The category maker's --make: a word list written as the editor writes a typed category.
#include "lexforge/make_category.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include <tarnvex/pc/devices.h>
#include <tarnvex/pc/machine.h>
#include <tarnvex/runtime/errors.h>
#include <tarnvex/runtime/files.h>
#include <tarnvex/runtime/session.h>

#include "dos/dos_charset.h"
#include "lexforge/category_editor.h"
#include "lexforge/category_rules.h"
#include "lexforge/word_list.h"

namespace tarnvex::lexforge {

namespace {

constexpr int kCategoryFileNumber = 1;

[[noreturn]] void Refuse(std::vector<std::string>& messages, std::string message) {
  messages.push_back(std::move(message));
  runtime::EndProgram(kRefused);
}

// Opens the word list; standard input is taken as it is. Returns -1 with `reason` set when
// the list cannot be read.
int OpenWordList(pc::Disk& disk, const std::string& path, std::string& reason) {
  if (path.empty()) return STDIN_FILENO;
  // A FIFO's open would wait for a writer; it is refused below all the same.
  const pc::DiskResult opened = disk.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (!opened.ok()) {
    reason = std::string("cannot open: ") + std::strerror(opened.error);
    return -1;
  }
  const int fd = static_cast<int>(opened.value);
  struct stat st {};
  const pc::DiskResult stated = disk.FileStat(fd, st);
  if (!stated.ok()) {
    reason = std::string("cannot read: ") + std::strerror(stated.error);
  } else if (S_ISDIR(st.st_mode)) {
    reason = "is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
  } else {
    return fd;
  }
  disk.Close(fd);
  return -1;
}

// Closes the list's descriptor when it is one of ours.
class ListFile {
 public:
  ListFile(pc::Disk& disk, int fd) : disk_(disk), fd_(fd) {}
  ~ListFile() {
    if (fd_ != STDIN_FILENO) disk_.Close(fd_);
  }
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

 private:
  pc::Disk& disk_;
  int fd_;
};

}  // namespace

void MakeCategory(const std::string& number, const std::string& title, const std::string& list_path,
                  const std::string& list_name, std::vector<std::string>& messages) {
  std::string reason;
  const std::optional<int16_t> category = ParseCategoryNumber(number, reason);
  if (!category) Refuse(messages, reason);
  reason = TitleRefusal(title);
  if (!reason.empty()) Refuse(messages, reason);
  pc::Disk& disk = runtime::Machine().disk();
  const int fd = OpenWordList(disk, list_path, reason);
  if (fd < 0) Refuse(messages, list_name + ": " + reason);
  const ListFile list_file(disk, fd);

  // As the editor does: trailing blanks dropped, letters in capitals.
  const size_t last = title.find_last_not_of(' ');
  const std::string file_name = CategoryFile(*category);
  runtime::OpenFile(file_name, kCategoryFileNumber, runtime::FileMode::kOutput);
  runtime::WriteLine(kCategoryFileNumber, pc::AsciiUpper(title.substr(0, last + 1)));

  const WordList list = ReadWordList(disk, fd);
  if (!list.error.empty()) {
    Refuse(messages,
           list_name + ": cannot read: " + list.error + " (" + file_name + " not written)");
  }
  if (!list.refusals.empty()) {
    for (const Refusal& refusal : list.refusals) {
      messages.push_back(list_name + (refusal.line > 0 ? ":" + std::to_string(refusal.line) : "") +
                         ": " + refusal.reason);
    }
    if (list.more_refusals > 0) {
      messages.push_back(list_name + ": " + std::to_string(list.more_refusals) +
                         " more lines refused");
    }
    Refuse(messages, file_name + " not written");
  }

  runtime::WriteLine(kCategoryFileNumber, CountLine(static_cast<int16_t>(list.words.size())));
  for (const std::string& word : list.words) runtime::WriteLine(kCategoryFileNumber, word);
  runtime::CloseFile(kCategoryFileNumber);
}

}  // namespace tarnvex::lexforge
