// Checking category files: everything that would make the game read one otherwise than the
// editor meant it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnvex::pc {
class Disk;
}

namespace tarnvex::lexforge {

// One thing wrong with a file; line 0 is the file as a whole (its name, its reading).
struct Finding {
  int64_t line = 0;
  std::string reason;
};

// A category file as read: its lines (views into the bytes it was scanned from) and what is
// wrong with it.
struct CategoryScan {
  std::string_view title;               // line 1 without its line end
  std::optional<int64_t> count;         // line 2, when it is a whole number
  std::vector<std::string_view> words;  // lines 3 on
  std::vector<Finding> findings;        // in line order, the file's own ones first
  bool clean() const { return findings.empty(); }
};

// Scans the bytes of a category file against what the editor writes: a title of 1 to 24
// and words of 1 to 25 printable ASCII characters in capitals without trailing blanks, the
// count line as the editor writes a count from 0 to 32767 and exactly that many words after
// it, every line ended by CR LF and nothing after the last. Each fault is found once per
// line; LF line ends once per file, with how many lines have them.
CategoryScan ScanCategory(std::string_view bytes);

// A category file read from the disk into `bytes` and scanned; the scan's lines are views
// into `bytes`. `path` is opened as given; its last component must follow the editor's name
// rule. A file that cannot be opened or read, is no regular file or is larger than any
// category file can be has one finding on line 0 saying so, besides the name's, and no
// lines.
CategoryScan CheckCategoryFile(pc::Disk& disk, const std::string& path, std::string& bytes);

// The names in `dir` that look like category files, "CAT*.DAT" in any case, in category
// order: those that follow the name rule by their number (-9 to 99), the rest after them by
// name. Entries of every type are listed, so a directory of such a name is seen too. An
// error reading the directory comes back as its errno text in `error`.
std::vector<std::string> CategoryFileNames(pc::Disk& disk, const std::string& dir,
                                           std::string& error);

}  // namespace tarnvex::lexforge
